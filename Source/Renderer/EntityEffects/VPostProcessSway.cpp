/*
 * Feeds the texture drawn by the sway pre-pass into a glow chain that blurs it and composites it
 * through the target context. Set-up goes in steps that build on each other: the contexts and the
 * pre-pass texture, then the chain built on them, then the blur, glow and composite techniques in
 * _OnInitialized. Execute merely draws the finished chain. The two "made" flags tell the setters
 * whether the techniques already match the stored values, so that an unchanged value costs
 * nothing.
 */
#include "Renderer/EntityEffects/VPostProcessSway.h"

#include <cmath>

#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Renderer/EntityEffects/VSwayRenderLoop.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VPostProcessSway, VEntityEffectPostProcessBase, nullptr)

namespace {
const VEntityEffectPostProcessDesc_t kDesc = {
    .fPriority = 10002000.0f,
    .szPrePassContextName = "SwayContext",
    .fPrePassPriority = 9999990.0f,
    .szPrePassTextureName = "FakeHDRRenderTargetTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "PostProcessSway",
    .szCompositeTechnique = "SwayEffect",
};
const VGlowBlurChainDesc_t kChain = {
    .szTextureNames = {"Sway <<m_spPRT[0]>>", "Sway <<m_spPRT[1]>>"},
    .szPingPongContextName = "PostProcessSway:PingPong",
    .iCompositeRenderState = 7,
};
}  // namespace

VPostProcessSway::VPostProcessSway(VSwayObjectManager* manager, IVRendererNode* node) : VEntityEffectPostProcessBase(kDesc, manager, node), m_Chain(kChain) {}

VPostProcessSway::~VPostProcessSway() { DeInitializePostProcessor(); }

VSwayObjectManager* VPostProcessSway::GetManager() const { return static_cast<VSwayObjectManager*>(m_pManager); }

IVisRenderLoop_cl* VPostProcessSway::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VSwayRenderLoop(GetManager(), ref, prePass);
}

void VPostProcessSway::InitializePostProcessor() {
  // A call on an initialised effect returns before the defaults are written, so values set since
  // then survive. A fresh start after DeInitializePostProcessor begins with the defaults again.
  if (m_bIsInitialized) return;
  m_fGlowParams[0] = 0.0f;
  m_fGlowParams[1] = 0.01f;
  m_fGlowParams[2] = 0.1f;
  m_fBlurOffset = 1.0f;
  m_iBlurPasses = 10;
  // The defaults must be stored by now, because _OnInitialized makes the techniques from these
  // members.
  VEntityEffectPostProcessBase::InitializePostProcessor();
}

bool VPostProcessSway::_CreateContext() {
  if (!VEntityEffectPostProcessBase::_CreateContext()) return false;
  IVRendererNode* node = GetOwner();
  m_spTargetContext->SetRenderFlags(8192);
  m_spTargetContext->SetDepthStencilTarget(node->GetReferenceContext()->GetDepthStencilTarget());
  m_spTargetContext->SetUserData(this);
  // The slot holds the same texture as m_spPrePassTexture; SetSwayTexture later changes both
  // together.
  m_spSourceTextures[0] = m_spPrePassTexture.GetPtr();
  m_spPrePassContext->SetViewport(0, 0, m_iRefWidth, m_iRefHeight);
  CDebugLog::GetInstance()->ShowLog(2, "'_CreateContext' function of class 'VPostProcessSway' has been called.");
  return true;
}

// Can only run after _CreateContext, which provides the texture, the target context and the
// reference size that the chain is built from. The quarter size is rounded down to a multiple of
// 4: a width of 1366 gives (1366 + 2) / 4 = 342 and then 340.
bool VPostProcessSway::_CreateTechniques(VShaderEffectLib* lib) {
  if (!VEntityEffectPostProcessBase::_CreateTechniques(lib)) return false;
  // The glow techniques are looked for in every loaded library; the engine's post-processing
  // library that holds them is loaded here so that they do not depend on another effect.
  Vision::Shaders.LoadShaderLibrary("Shaders\\PostProcess.ShaderLib", 1);
  // A screen without size leaves the effect uninitialised.
  return m_Chain.Build(m_iRefWidth, m_iRefHeight, QuarterSize(m_iRefWidth), QuarterSize(m_iRefHeight), m_spPrePassTexture,
                       m_spTargetContext->GetCamera());
}

void VPostProcessSway::_OnInitialized() {
  VEntityEffectPostProcessBase::_OnInitialized();
  // The setters below are called with the values already stored, so a flag left over from before
  // could make them return early; clearing both forces the techniques to be made for this chain.
  m_bBlurMade = m_bGlowMade = false;
  SetBlurOffset(m_fBlurOffset);
  SetGlowParameters(m_fGlowParams[0], m_fGlowParams[1], m_fGlowParams[2]);
  m_Chain.CreateCompositeTechnique();
}

void VPostProcessSway::SetBlurOffset(float fOffset) {
  if (!std::isfinite(fOffset)) return;
  if (m_bBlurMade && fOffset == m_fBlurOffset && m_Chain.HasBlurTechnique()) return;
  // With no chain there is no technique to make: the offset is only stored, and m_bBlurMade keeps
  // its value.
  if (!m_Chain.IsBuilt()) {
    m_fBlurOffset = fOffset;
    return;
  }
  // On failure the previous offset stays stored while the effect goes inactive.
  if (!m_Chain.SetBlurOffset(fOffset, nullptr)) {
    SetActive(false);
    return;
  }
  m_fBlurOffset = fOffset;
  m_bBlurMade = true;
}

void VPostProcessSway::SetGlowParameters(float a, float b, float c) {
  // One value that is not finite rejects all three, so the stored set is never a mix of old and
  // new.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return;
  if (m_bGlowMade && a == m_fGlowParams[0] && b == m_fGlowParams[1] && c == m_fGlowParams[2] && m_Chain.HasGlowTechnique()) return;
  if (m_Chain.IsBuilt()) {
    if (!m_Chain.SetGlowParameters(a, b, c, "GlowDownsample4x4", nullptr)) {
      SetActive(false);
      return;
    }
    m_bGlowMade = true;
  }
  // Reached with no chain built or after the technique was made; a failed attempt returns above
  // and keeps the previous parameters.
  m_fGlowParams[0] = a;
  m_fGlowParams[1] = b;
  m_fGlowParams[2] = c;
}

void VPostProcessSway::SetSwayTexture(VisRenderableTexturePtr spTexture) {
  // Held here: the context and the source slot hold it too, but the member must not
  // depend on them.
  m_spPrePassTexture = spTexture;
  m_spSourceTextures[0] = spTexture.GetPtr();
  if (m_spPrePassContext) m_spPrePassContext->SetRenderTarget(0, spTexture);
}

void VPostProcessSway::Execute() {
  if (!m_bIsInitialized) return;
  m_Chain.Draw(m_iBlurPasses, m_spTargetContext);
}

void VPostProcessSway::RemoveContext() { RemoveRenderContext(m_spTargetContext); }

// The chain goes first, since it was built on the pre-pass texture and the target context's
// camera, which belong to the base's set-up. With the flags cleared, no later setter takes the
// released techniques for current.
void VPostProcessSway::DeInitializePostProcessor() {
  m_Chain.Release();
  m_spSourceTextures[0] = nullptr;
  m_bBlurMade = m_bGlowMade = false;
  VEntityEffectPostProcessBase::DeInitializePostProcessor();
}

void VPostProcessSway::Enable() {
  if (VisRenderContext_cl* c = GetSwayContext(); c && !c->GetRenderingEnabled()) c->SetRenderingEnabled(true);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
}

void VPostProcessSway::Disable() {
  if (VisRenderContext_cl* c = GetSwayContext(); c && c->GetRenderingEnabled()) c->SetRenderingEnabled(false);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
}
