// Clip kind 4, "VisiblePlayers": asks the host to show or hide all players.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_VisiblePlayers : public CutSceneClip {
 public:
  explicit CutSceneClip_VisiblePlayers(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  float IsVisible() const { return m_bVisible ? 1.0f : 0.0f; }  // the flag as 0.0 or 1.0
  void SetVisible(bool value) { m_bVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  bool m_bVisible = false;
};
