// Pre-pass of screen focusing: draws the focused entities with their own shaders and
// the groups of the focused particle effects into "ScreenFocusingTexture".
#pragma once

#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VScreenFocusingManager;

class VPostProcessScreenFocusingRenderLoop : public VEntityEffectRenderLoop {
 public:
  VPostProcessScreenFocusingRenderLoop(VScreenFocusingManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  void _DrawRecords() override;

 private:
  VisParticleGroupCollection_cl m_Groups{100, 1024};
};
