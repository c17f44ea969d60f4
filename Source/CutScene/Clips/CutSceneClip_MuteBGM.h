// Clip kind 6, "MuteBGM": asks the host to mute or restore the background music.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_MuteBGM : public CutSceneClip {
 public:
  explicit CutSceneClip_MuteBGM(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  bool IsEnableBGM() const { return m_bEnableBGM; }
  void SetEnableBGM(bool value) { m_bEnableBGM = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  bool m_bEnableBGM = false;
};
