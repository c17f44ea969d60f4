/*
 * Describes the custom rim lighting effect to the shared two-context base and creates the loop
 * that draws its pre-pass. The descriptor goes to the base in the constructor, and the loop is
 * built from the manager and the two contexts it is given. GetManager casts the base's pointer
 * back to the type the constructor took.
 */
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"

#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLightingRenderLoop.h"

V_IMPLEMENT_DYNCREATE(VPostProcessCustomRimLighting, VEntityEffectPostProcessBase, nullptr)

namespace {
// Floats of this size are 1 apart, so only whole-number steps tell two priorities apart; 10002045
// and 10002050 are both held exactly.
const VEntityEffectPostProcessDesc_t kDesc = {
    .szClassName = "VPostProcessCustomRimLighting",
    .fPriority = 10002050.0f,
    .szPrePassContextName = "VPostProcessCustomRimLightingRenderLoopContext",
    .fPrePassPriority = 10002045.0f,  // five below the composite
    .szPrePassTextureName = "CustomRimLightingTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "VPostProcessCustomRimLightingContext",
    .szCompositeTechnique = "PostProcessCustomRimLightingEffect",
    .bEnableSetsActive = true,
    .bCompositeDepthSampler = true,
};
}  // namespace

VPostProcessCustomRimLighting::VPostProcessCustomRimLighting(VCustomRimLightingManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

VCustomRimLightingManager* VPostProcessCustomRimLighting::GetManager() const { return static_cast<VCustomRimLightingManager*>(m_pManager); }

IVisRenderLoop_cl* VPostProcessCustomRimLighting::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VPostProcessCustomRimLightingRenderLoop(GetManager(), ref, prePass);
}
