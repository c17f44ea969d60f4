// Clip kind 14, "MyPlayerAction": asks the host to make the local player act.
#pragma once

#include "CutScene/Clips/CutSceneCharacterRequestClip.h"

class V_EXPORT CutSceneClip_MyPlayerAction : public CutSceneCharacterRequestClip {
 public:
  explicit CutSceneClip_MyPlayerAction(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  float IsNameTitleVisible() const { return m_bNameTitleVisible ? 1.0f : 0.0f; }  // the flag as 0.0 or 1.0
  void SetNameTitleVisible(bool value) { m_bNameTitleVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  bool m_bNameTitleVisible = false;
};
