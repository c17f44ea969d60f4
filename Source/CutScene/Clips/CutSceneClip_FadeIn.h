// Clip kind 15, "FadeIn": fades the screen from the colour to clear.
#pragma once

#include "CutScene/Clips/CutSceneFadeClip.h"

class V_EXPORT CutSceneClip_FadeIn : public CutSceneFadeClip {
 public:
  explicit CutSceneClip_FadeIn(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

 protected:
  int GetHostFadeMode() const override { return 0; }
  void StartPreview() override;
  const char* GetLogName() const override { return "FadeIn"; }
};
