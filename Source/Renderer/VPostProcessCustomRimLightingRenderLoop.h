// Pre-pass of custom rim lighting: draws the listed entities that are ready, shown and
// within 5000 units of the main camera with "CustomRimLightingEffect" into
// "CustomRimLightingTexture".
#pragma once

#include "Renderer/VEntityEffectRenderLoop.h"

class VCustomRimLightingManager;

class VPostProcessCustomRimLightingRenderLoop : public VEntityEffectRenderLoop {
 public:
  VPostProcessCustomRimLightingRenderLoop(VCustomRimLightingManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;
};
