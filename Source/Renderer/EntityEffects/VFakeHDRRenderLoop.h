// The fake-HDR pre-pass of the fake glow: while the fake-glow option is on, draws
// the entities of the scene manager's fake-HDR list with their own glow shaders
// (inside the editor: the entities the reference context sees) and every particle
// system into "FakeHDRRenderTargetTexture".
#pragma once

#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VisBaseEntity_cl;

class VFakeHDRRenderLoop : public VEntityEffectRenderLoop {
 public:
  VFakeHDRRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Draws while the fake-glow option is on (particles are drawn with or without a list).
  bool _HasRecords() const override;
  void _DrawRecords() override;

 private:
  static void DrawGlowEntity(VisBaseEntity_cl* pEntity);
  // The groups of every live particle effect, gathered for drawing (shared by the loops).
  static VisParticleGroupCollection_cl& Groups();
};
