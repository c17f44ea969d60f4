// Post-processor of the boss-death direction: a pre-pass context that draws the
// manager's entities and particle effects into "BossDeathRenderTexture" and a
// composite context that combines it with the scene. Priority 10003000.
#pragma once

#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"

class VBossDeathDirectionManager;

class VBossDeathPostProcess : public VEntityEffectPostProcessBase {
 public:
  VBossDeathPostProcess(IVRendererNode* node = nullptr) : VBossDeathPostProcess(nullptr, node) {}
  VBossDeathPostProcess(VBossDeathDirectionManager* manager, IVRendererNode* node);

  VBossDeathDirectionManager* GetManager() const;

  V_DECLARE_DYNCREATE(VBossDeathPostProcess)

 protected:
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;
};
