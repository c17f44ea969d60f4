// Post-processor of custom rim lighting and its pulsing skill-quarter variant: a pre-pass context that draws the
// listed entities into "CustomRimLightingTexture" and a composite context that blends it over the scene
// (the base's composite with the depth texture as sampler 2, no constants).
#pragma once

#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"

class VCustomRimLightingManager;

class VPostProcessCustomRimLighting : public VEntityEffectPostProcessBase {
 public:
  VPostProcessCustomRimLighting(IVRendererNode* node = nullptr) : VPostProcessCustomRimLighting(nullptr, node) {}
  VPostProcessCustomRimLighting(VCustomRimLightingManager* manager, IVRendererNode* node);

  VCustomRimLightingManager* GetManager() const;
  V_DECLARE_DYNCREATE(VPostProcessCustomRimLighting)

 protected:
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;
};
