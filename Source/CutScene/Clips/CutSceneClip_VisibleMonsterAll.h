// Clip kind 10, "VisibleMonsterAll": asks the host to show or hide all monsters.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_VisibleMonsterAll : public CutSceneClip {
 public:
  explicit CutSceneClip_VisibleMonsterAll(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool value) { m_bVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  bool m_bVisible = false;
};
