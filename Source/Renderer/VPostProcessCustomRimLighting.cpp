/*
 * Describes the custom rim lighting effect to the shared entity-effect post-processor and supplies
 * the two parts that differ: the pre-pass render loop and the composite step. The base is given
 * the names and priorities in kDesc, the loop is created through a hook, and Execute draws the
 * pre-pass texture over the screen.
 */
#include "Renderer/VPostProcessCustomRimLighting.h"

#include "Renderer/VCustomRimLightingManager.h"
#include "Renderer/VEntityEffectPass.h"
#include "Renderer/VPostProcessCustomRimLightingRenderLoop.h"

V_IMPLEMENT_DYNCREATE(VPostProcessCustomRimLighting, VEntityEffectPostProcessBase, nullptr)

namespace {
// The composite samples the pre-pass texture, so the pre-pass has to keep the lower priority.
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
};
}  // namespace

VPostProcessCustomRimLighting::VPostProcessCustomRimLighting(VCustomRimLightingManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

// The unchecked cast holds because the constructor accepts only a VCustomRimLightingManager. A
// null manager stays null.
VCustomRimLightingManager* VPostProcessCustomRimLighting::GetManager() const { return static_cast<VCustomRimLightingManager*>(m_pManager); }

IVisRenderLoop_cl* VPostProcessCustomRimLighting::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VPostProcessCustomRimLightingRenderLoop(GetManager(), ref, prePass);
}

void VPostProcessCustomRimLighting::Execute() {
  // The manager is null when the object was made through the constructor that takes only a node.
  if (!m_pManager || m_pManager->GetRecordCount() == 0) return;
  // A null pass means that the composite could not be started, and the quad is then left out.
  if (VCompiledShaderPass* pass = VEntityEffectPass::BeginComposite(m_spTargetContext, m_spTechnique, GetOwner(), m_spPrePassTexture, true))
    VEntityEffectPass::DrawScreenQuad(GetOwner(), *pass);
}
