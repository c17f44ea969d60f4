// The fake-HDR pre-pass of the fake glow: while the fake-glow option is on, draws
// the entities of the scene manager's fake-HDR list with their own glow shaders and
// every particle system into "FakeHDRRenderTargetTexture".
#pragma once

#include "Renderer/VEntityEffectRenderLoop.h"

class VFakeHDRRenderLoop : public VEntityEffectRenderLoop {
 public:
  VFakeHDRRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Draws while the fake-glow option is on (particles are drawn with or without a list).
  bool _HasRecords() const override;
};
