// Pre-pass of the sway effect: draws the listed entities with the "SwayEffect"
// technique of "shaders\DRCellShading.ShaderLib" into the sway texture.
#pragma once

#include "Renderer/VEntityEffectRenderLoop.h"

class VSwayObjectManager;

class VSwayRenderLoop : public VEntityEffectRenderLoop {
 public:
  VSwayRenderLoop(VSwayObjectManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;
};
