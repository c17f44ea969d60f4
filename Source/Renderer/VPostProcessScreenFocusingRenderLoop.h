// Pre-pass of screen focusing: draws the focused entities with their own shaders and
// the groups of the focused particle effects into "ScreenFocusingTexture".
#pragma once

#include "Renderer/VEntityEffectRenderLoop.h"

class VScreenFocusingManager;

class VPostProcessScreenFocusingRenderLoop : public VEntityEffectRenderLoop {
 public:
  VPostProcessScreenFocusingRenderLoop(VScreenFocusingManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;
};
