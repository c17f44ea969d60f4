// Pre-pass of the movement effect: draws the copies of the listed entities with the
// rim-lit ghost technique "MovementEffect" into "MovementTexture".
#pragma once

#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VMovementManager;

class VMovementRenderLoop : public VEntityEffectRenderLoop {
 public:
  VMovementRenderLoop(VMovementManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Also nothing without its two contexts.
  bool _HasRecords() const override;
  // Each copy of each record with the ghost technique: its place and fade in "signal",
  // its colour (bytes reversed) in "DiffuseLight", a light and an eye 1000 units ahead
  // of and behind it along the main camera's direction.
  void _DrawRecords() override;

 private:
  VConstantBufferRegister m_regLightPos, m_regEyePos, m_regDiffuseLight, m_regRimColor, m_regSignal;
};
