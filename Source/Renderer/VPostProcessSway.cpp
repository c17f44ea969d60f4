/*
 * Describes the sway effect to the shared entity-effect post-processor, supplies its pre-pass loop
 * and holds the glow and blur settings. Initialisation puts these settings at their defaults
 * before the base builds anything. Enable and Disable differ only in what they do to the sway
 * pass.
 */
#include "Renderer/VPostProcessSway.h"

#include "Renderer/VSwayObjectManager.h"
#include "Renderer/VSwayRenderLoop.h"

V_IMPLEMENT_DYNCREATE(VPostProcessSway, VEntityEffectPostProcessBase, nullptr)

namespace {
// The sway pass lies 2010 below the composite, which reads the texture that the pass fills.
const VEntityEffectPostProcessDesc_t kDesc = {
    .szClassName = "VPostProcessSway",
    .fPriority = 10002000.0f,
    .szPrePassContextName = "SwayContext",
    .fPrePassPriority = 9999990.0f,
    .szPrePassTextureName = "FakeHDRRenderTargetTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "PostProcessSway",
    .szCompositeTechnique = "SwayEffect",
};
}  // namespace

VPostProcessSway::VPostProcessSway(VSwayObjectManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node) {}

VSwayObjectManager* VPostProcessSway::GetManager() const { return static_cast<VSwayObjectManager*>(m_pManager); }

IVisRenderLoop_cl* VPostProcessSway::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VSwayRenderLoop(GetManager(), ref, prePass);
}

void VPostProcessSway::InitializePostProcessor() {
  // On an initialised effect this keeps settings made through the setters. Otherwise the lines
  // below overwrite them, so custom values have to be set after initialisation.
  if (m_bIsInitialized) return;
  m_fGlowParams[0] = 0.0f;
  m_fGlowParams[1] = 0.01f;
  m_fGlowParams[2] = 0.1f;
  m_fBlurOffset = 1.0f;
  m_iBlurPasses = 10;
  VEntityEffectPostProcessBase::InitializePostProcessor();
}

void VPostProcessSway::Enable() {
  if (VisRenderContext_cl* c = GetSwayContext(); c && !c->GetRenderingEnabled()) c->SetRenderingEnabled(true);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
}

// Stops only the sway pass. The composite is switched on if it was off, so it renders after either
// call.
void VPostProcessSway::Disable() {
  if (VisRenderContext_cl* c = GetSwayContext(); c && c->GetRenderingEnabled()) c->SetRenderingEnabled(false);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
}
