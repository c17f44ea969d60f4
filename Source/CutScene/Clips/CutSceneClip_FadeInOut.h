// Clip kind 3, "FadeInOut": fades the screen to the colour and back to clear; the in-out fade keeps no state.
#pragma once

#include "CutScene/Clips/CutSceneFadeClip.h"

class V_EXPORT CutSceneClip_FadeInOut : public CutSceneFadeClip {
 public:
  explicit CutSceneClip_FadeInOut(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

 protected:
  bool HasKeepState() const override { return false; }
  int GetHostFadeMode() const override { return 0; }
  void StartPreview() override;
  const char* GetLogName() const override { return "FadeInOut"; }
};
