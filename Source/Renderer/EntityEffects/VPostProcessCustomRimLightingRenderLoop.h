// Pre-pass of custom rim lighting: draws the listed entities that are ready, shown and
// within 5000 units of the main camera with "CustomRimLightingEffect" into
// "CustomRimLightingTexture". Per record: "fake_eyepos" and "fake_lightpos" 1000 units
// behind and ahead of the entity along the camera's direction, "DiffuseLight" the
// record's colour with its first three bytes reversed, "RimColor" grey for a rim light
// and the colour for a skill quarter, "signal" (strength or pulse, near, far, 0).
#pragma once

#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VCustomRimLightingManager;
class VCompiledShaderPass;

class VPostProcessCustomRimLightingRenderLoop : public VEntityEffectRenderLoop {
 public:
  VPostProcessCustomRimLightingRenderLoop(VCustomRimLightingManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;
  // Entities farther from the main camera than this (squared) are not drawn.
  static constexpr float kMaxDistanceSquared = 25000000.0f;

 protected:
  void _DrawRecords() override;

 private:
  enum { REG_LIGHTPOS, REG_EYEPOS, REG_DIFFUSE, REG_RIMCOLOR, REG_SIGNAL, REG_COUNT };
  int m_iRegisters[REG_COUNT] = {-1, -1, -1, -1, -1};  // absolute pixel-stage registers (-1: not exported)
};
