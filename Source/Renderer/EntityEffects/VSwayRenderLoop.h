// Pre-pass of the sway effect: draws the listed entities with the "SwayEffect"
// technique of "shaders\DRCellShading.ShaderLib" into the sway texture, cleared to
// the colour whose four bytes are 1. Per record: "swayInfo" (sway value 1, phase,
// period, sway value 4), "glowColor" (red, green, blue / 255, 0), the mask and pattern
// textures on "MaskTexture" and "EffectTexture" (bound only when they loaded).
#pragma once

#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"
#include "Vision/Renderer/VTextureObject.h"

class VSwayObjectManager;

class VSwayRenderLoop : public VEntityEffectRenderLoop {
 public:
  VSwayRenderLoop(VSwayObjectManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;
  static constexpr const char* kMaskTexture = "Character\\Monster\\MOB_0025_Cell\\Textures\\MOB_0025_Cell_Mask.dds";
  static constexpr const char* kEffectTexture = "Character\\Common_Textures\\FX_PATTERN01_03.dds";

 protected:
  void _DrawRecords() override;

 private:
  int m_iSwayInfo = -1, m_iGlowColor = -1;        // absolute pixel-stage registers
  int m_iMaskSampler = -1, m_iEffectSampler = -1;  // sampler indices
  // Loaded once with the loop (the drawing looks nothing up by name).
  VTextureObjectPtr m_spMaskTexture, m_spEffectTexture;
};
