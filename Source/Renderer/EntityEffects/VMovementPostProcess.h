// Post-processor of movement after-images: a pre-pass context that draws the
// listed entities into "MovementTexture" and a composite context that blends it over the scene.
#pragma once

#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"

class VMovementManager;

class VMovementPostProcess : public VEntityEffectPostProcessBase {
 public:
  VMovementPostProcess(IVRendererNode* node = nullptr) : VMovementPostProcess(nullptr, node) {}
  VMovementPostProcess(VMovementManager* manager, IVRendererNode* node);

  VMovementManager* GetManager() const;

  V_DECLARE_DYNCREATE(VMovementPostProcess)

 protected:
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;
};
