// Pre-pass of the movement effect: draws the copies of the listed entities with the
// rim-lit ghost technique "MovementEffect" into "MovementTexture".
#pragma once

#include "Renderer/VEntityEffectRenderLoop.h"

class VMovementManager;

class VMovementRenderLoop : public VEntityEffectRenderLoop {
 public:
  VMovementRenderLoop(VMovementManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Also nothing without its two contexts.
  bool _HasRecords() const override;
};
