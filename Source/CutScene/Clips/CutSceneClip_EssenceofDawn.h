// Clip kind 18, "EssenceofDawn": asks the host to play the game's essence effect.
#pragma once

#include "CutScene/Clips/CutSceneCharacterRequestClip.h"

class V_EXPORT CutSceneClip_EssenceofDawn : public CutSceneCharacterRequestClip {
 public:
  explicit CutSceneClip_EssenceofDawn(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;
};
