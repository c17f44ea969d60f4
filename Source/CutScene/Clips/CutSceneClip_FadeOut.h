// Clip kind 16, "FadeOut": fades the screen from clear to the colour.
#pragma once

#include "CutScene/Clips/CutSceneFadeClip.h"

class V_EXPORT CutSceneClip_FadeOut : public CutSceneFadeClip {
 public:
  explicit CutSceneClip_FadeOut(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

 protected:
  int GetHostFadeMode() const override { return 1; }
  void StartPreview() override;
  const char* GetLogName() const override { return "FadeOut"; }
};
