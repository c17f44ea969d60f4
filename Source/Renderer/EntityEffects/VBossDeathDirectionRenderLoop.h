// Pre-pass of the boss-death direction: while the effect is shown, draws the
// manager's entities with their own shaders and the groups of its particle effects
// into "BossDeathRenderTexture".
#pragma once

#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VBossDeathDirectionManager;

class VBossDeathDirectionRenderLoop : public VEntityEffectRenderLoop {
 public:
  VBossDeathDirectionRenderLoop(VBossDeathDirectionManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Draws while the effect is shown.
  bool _HasRecords() const override;
  // The entities with their own shader sets, then the groups of the particle effects.
  void _DrawRecords() override;

 private:
  VisParticleGroupCollection_cl m_ParticleGroups{100, 1024};
};
