/*
 * Builds the fake-glow chain: a pre-pass texture, two smaller textures that the blur passes
 * alternate between, and the down-sample and blur techniques. Set-up runs through the base class,
 * which calls back for contexts, then sizes and ping-pong targets, then the stored parameters. The
 * parameter setters also work later and share m_bIsInitialized with the base: a technique that
 * can't be made clears it. Tear-down undoes the registration with the scene manager before it
 * releases the targets.
 */
#include "Renderer/VFakeGlowPostProcess.h"

#include <cmath>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VFakeHDRRenderLoop.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VFakeGlowPostProcess, VEntityEffectPostProcessBase, nullptr)

namespace {
// The pre-pass priority of 9999990 lies below the effect's own 10002000, which puts the filling of
// the texture ahead of its use.
const VEntityEffectPostProcessDesc_t kDesc = {
    .fPriority = 10002000.0f,
    .szPrePassContextName = "FakeHDRRenderContext",
    .fPrePassPriority = 9999990.0f,
    .szPrePassTextureName = "FakeHDRRenderTargetTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "FakeGlowPostProcess",
};
}  // namespace

VFakeGlowPostProcess::VFakeGlowPostProcess() : VEntityEffectPostProcessBase(kDesc, nullptr, nullptr) {}

// These values replace the member defaults, so an effect made here starts with 32 blur passes, not
// 2. Initialising belongs in this body: during the base constructor, virtual calls would not yet
// reach this class's overrides.
VFakeGlowPostProcess::VFakeGlowPostProcess(IVRendererNode* node, GlowDownscale_e eMode)
    : VEntityEffectPostProcessBase(kDesc, nullptr, node), m_eDownscaleMode(eMode), m_fExponent(1.5f), m_fScale(2.0f), m_iBlurPasses(32) {
  InitializePostProcessor();
}

VFakeGlowPostProcess::~VFakeGlowPostProcess() { DeInitializePostProcessor(); }

IVisRenderLoop_cl* VFakeGlowPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VFakeHDRRenderLoop(ref, prePass);
}

int VFakeGlowPostProcess::DownScale(int iFullSize, GlowDownscale_e eMode) {
  const int c = eMode == DOWNSCALE_4X ? 4 : 2;
  // Adding half the factor rounds to the nearest, then the mask clears the low bits. In 4X mode
  // 1366 gives 1368 / 4 = 342, masked to 340. Very small sizes end at 0: 13 gives 15 / 4 = 3,
  // masked to 0.
  return ((iFullSize + c / 2) / c) & ~(c - 1);
}

bool VFakeGlowPostProcess::_CreateContext() {
  if (!VEntityEffectPostProcessBase::_CreateContext()) return false;
  m_spTargetContext->SetRenderFlags(8192);
  m_spTargetContext->SetDepthStencilTarget(GetOwner()->GetReferenceContext()->GetDepthStencilTarget());
  m_spSourceTextures[0] = m_spPrePassTexture.GetPtr();
  CDebugLog::GetInstance()->ShowLog(2, "'CreateContext' function of class 'VFakeGlowPostProcess' has been called.");
  return true;
}

bool VFakeGlowPostProcess::_CreateTechniques(VShaderEffectLib*) {
  m_iDownWidth = DownScale(m_iRefWidth, m_eDownscaleMode);
  m_iDownHeight = DownScale(m_iRefHeight, m_eDownscaleMode);
  ScratchTexturePool_cl& pool = ScratchTexturePool_cl::GlobalManager();
  for (int i = 0; i < 2; ++i) {
    RemoveRenderContext(m_spPingPongContexts[i]);
    // The loop index is the last argument, so the two requests for the same size and format
    // differ; a blur pass can't read the texture it is writing.
    m_spPingPongTextures[i] = pool.GetScratchTexture(m_iDownWidth, m_iDownHeight, 17, i);
    if (m_spPingPongTextures[i]) m_spPingPongTextures[i]->SetFilename(i == 0 ? "VFakeHDR <<m_spPRT[0]>>" : "VFakeHDR <<m_spPRT[1]>>");
    // Activated by Execute itself: not in the node's container.
    VisRenderContext_cl* c = new VisRenderContext_cl(false);
    c->SetCamera(m_spTargetContext->GetCamera());
    c->SetRenderFlags(1130497);
    c->SetRenderTarget(0, m_spPingPongTextures[i]);
    c->SetName("PostProcessGlow:PingPong");
    m_spPingPongContexts[i] = c;
  }
  return true;
}

void VFakeGlowPostProcess::_OnInitialized() {
  // Both techniques are made anew for the stored values.
  m_spBlurTechnique = nullptr;
  // SetGlowParameters gets the stored values back below and would return early as unchanged if
  // this flag were still set.
  m_bGlowSet = false;
  SetBlurOffset(m_fBlurOffset);
  // A failed blur set-up has just cleared m_bIsInitialized, and then the bright-pass technique
  // isn't attempted.
  if (m_bIsInitialized) SetGlowParameters(m_fBias, m_fExponent, m_fScale);
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetFakeGlowPostProcess(this);
}

void VFakeGlowPostProcess::SetBlurOffset(float fOffset) {
  if (!std::isfinite(fOffset)) return;
  // An unchanged offset still goes on when the technique is missing, which is how _OnInitialized
  // forces a rebuild.
  if (fOffset == m_fBlurOffset && m_spBlurTechnique) return;
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(_GetShaderLibraryName(), 1);
  m_spBlurTechnique = lib ? CreateTechnique("Blur", lib) : nullptr;
  if (!m_spBlurTechnique) {
    m_bIsInitialized = false;
    return;
  }
  // The steps are fractions of the reduced texture: offset 1 at width 960 gives 1 / 960, about
  // 0.00104. The reduced sizes must therefore be set first, and a size of 0 gives step 0 instead
  // of a division by zero.
  m_fStepX = m_iDownWidth > 0 ? fOffset / (float)m_iDownWidth : 0.0f;
  m_fStepY = m_iDownHeight > 0 ? fOffset / (float)m_iDownHeight : 0.0f;
  m_fBlurOffset = fOffset;
}

void VFakeGlowPostProcess::GetGlowParameters(float& fBias, float& fExponent, float& fScale) const {
  fBias = m_fBias;
  fExponent = m_fExponent;
  fScale = m_fScale;
}

void VFakeGlowPostProcess::SetGlowParameters(float fBias, float fExponent, float fScale) {
  if (!std::isfinite(fBias) || !std::isfinite(fExponent) || !std::isfinite(fScale)) return;
  if (fBias == m_fBias && fExponent == m_fExponent && fScale == m_fScale && m_bGlowSet) return;
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(_GetShaderLibraryName(), 1);
  // The technique depends on the down-scale mode as well as on the parameters, so a mode change
  // has to come through here again.
  m_spDownSampleTechnique = lib ? CreateTechnique(m_eDownscaleMode == DOWNSCALE_4X ? "GlowDownsample4x4" : "GlowDownsample2x2", lib) : nullptr;
  m_bGlowSet = m_spDownSampleTechnique != nullptr;
  if (!m_bGlowSet) {
    m_bIsInitialized = false;
    return;
  }
  m_fBias = fBias;
  m_fExponent = fExponent;
  m_fScale = fScale;
}

void VFakeGlowPostProcess::SetDownScaleMode(GlowDownscale_e eMode) {
  if (eMode == m_eDownscaleMode) return;
  // Tear-down comes before the new mode is stored, and the set-up after it, because both the
  // reduced sizes and the choice of technique read m_eDownscaleMode.
  DeInitializePostProcessor();
  m_eDownscaleMode = eMode;
  InitializePostProcessor();
}

void VFakeGlowPostProcess::ShowEffect(bool bShow) {
  for (VisRenderContextPtr& c : m_spPingPongContexts)
    if (c) c->SetRenderingEnabled(bShow);
  if (m_spPrePassContext) m_spPrePassContext->SetRenderingEnabled(true);
}

void VFakeGlowPostProcess::DeInitializePostProcessor() {
  const bool hadContexts = m_spPrePassContext || m_spTargetContext;
  // A failed technique clears m_bIsInitialized while contexts already exist, so the flag alone
  // can't decide that there is nothing to release.
  if (!m_bIsInitialized && !hadContexts) return;
  if (VQuenvarelSceneManager::Exists()) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    // Another instance may have registered since; its entry must stay.
    if (sm->GetFakeGlowPostProcess() == this) sm->SetFakeGlowPostProcess(nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    RemoveRenderContext(m_spPingPongContexts[i]);
    m_spPingPongTextures[i] = nullptr;
  }
  m_spBlurTechnique = nullptr;
  m_spDownSampleTechnique = nullptr;
  m_bGlowSet = false;
  m_spSourceTextures[0] = nullptr;
  VEntityEffectPostProcessBase::DeInitializePostProcessor();
}
