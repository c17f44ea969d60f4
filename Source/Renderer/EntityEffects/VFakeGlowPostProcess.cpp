/*
 * Turns the pre-pass texture into a glow over the scene by feeding it to a blur chain that draws
 * into the target context. Set-up depends on its order: _CreateContext supplies the texture and
 * the target, _CreateTechniques builds the chain on them, and _OnInitialized makes the blur and
 * bright-pass techniques from the stored properties. Before the chain is built the parameter
 * setters only store their values; afterwards they remake the technique. A failed remake clears
 * m_bIsInitialized, which Execute checks before it draws.
 */
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"

#include <algorithm>
#include <cmath>

#include "Base/VArchive.h"
#include "Base/VisVariableList_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VFakeHDRRenderLoop.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

START_VAR_TABLE_BUILDER(VFakeGlowPostProcess, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VFakeGlowPostProcess, DownscaleMode, "Downscale mode (4x is slightly faster, 2x produces higher quality)", "DOWNSCALE_2X",
                  "DOWNSCALE_2X,DOWNSCALE_4X", 0, 0)
  DEFINE_VAR_FLOAT(VFakeGlowPostProcess, Bias, "Glow Bias (higher bias makes overall picture brighter and increases glow)", "3.0", 0, "Slider(0,4)")
  DEFINE_VAR_FLOAT(VFakeGlowPostProcess, Exponent, "Glow exponent (higher exponent results in more contrast and more selective glow)", "1.5", 0,
                   "Slider(0,16)")
  DEFINE_VAR_FLOAT(VFakeGlowPostProcess, Scale, "Glow Scale (higher scale makes bright areas brighter)", "0.3333", 0, "Slider(0,10)")
  DEFINE_VAR_INT(VFakeGlowPostProcess, BlurPasses, "Number of blur passes for the glow effect.", "3", 0, 0)
  DEFINE_VAR_FLOAT(VFakeGlowPostProcess, BlurValue, "Sample texel offset value for blur pass", "1", 0, "Slider(0,4)")
END_VAR_TABLE

namespace {
// The class name stays null because _CreateContext writes its own log line, and no composite
// technique is named because the chain makes it. The composite offset stays 0, so the composite
// sits at 10002000, 2010 above the pre-pass.
const VEntityEffectPostProcessDesc_t kDesc = {
    .fPriority = 10002000.0f,
    .szPrePassContextName = "FakeHDRRenderContext",
    .fPrePassPriority = 9999990.0f,
    .szPrePassTextureName = "FakeHDRRenderTargetTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "FakeGlowPostProcess",
};
const VGlowBlurChainDesc_t kChain = {
    .szTextureNames = {"VFakeHDR <<m_spPRT[0]>>", "VFakeHDR <<m_spPRT[1]>>"},
    .szPingPongContextName = "PostProcessGlow:PingPong",
    .iCompositeRenderState = 0x70003,
};
// Blur pairs drawn at most per frame (a property or the host may ask for any number).
constexpr int kMaxBlurPasses = 256;
}  // namespace

VFakeGlowPostProcess::VFakeGlowPostProcess() : VEntityEffectPostProcessBase(kDesc, nullptr, nullptr), m_Chain(kChain) {}

// The properties are set before InitializePostProcessor because _OnInitialized builds the
// techniques from them; a field assigned later does not reach a technique by itself. Bias keeps
// its member default of 0.
VFakeGlowPostProcess::VFakeGlowPostProcess(IVRendererNode* node, GlowDownscale_e eMode)
    : VEntityEffectPostProcessBase(kDesc, nullptr, node), m_Chain(kChain) {
  DownscaleMode = eMode;
  Exponent = 1.5f;
  Scale = 2.0f;
  BlurPasses = 32;
  InitializePostProcessor();
}

// Called here because, once this destructor has finished, virtual calls from the base no longer
// reach this class's override, which releases the chain and the registration.
VFakeGlowPostProcess::~VFakeGlowPostProcess() { DeInitializePostProcessor(); }

IVisRenderLoop_cl* VFakeGlowPostProcess::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VFakeHDRRenderLoop(ref, prePass);
}

// The base goes first: it makes the target context and the pre-pass texture that the following
// lines use.
bool VFakeGlowPostProcess::_CreateContext() {
  if (!VEntityEffectPostProcessBase::_CreateContext()) return false;
  m_spTargetContext->SetRenderFlags(8192);
  m_spTargetContext->SetDepthStencilTarget(GetOwner()->GetReferenceContext()->GetDepthStencilTarget());
  m_spSourceTextures[0] = m_spPrePassTexture.GetPtr();
  CDebugLog::GetInstance()->ShowLog(2, "'CreateContext' function of class 'VFakeGlowPostProcess' has been called.");
  return true;
}

bool VFakeGlowPostProcess::_CreateTechniques(VShaderEffectLib*) {
  m_iDownWidth = DownScale(m_iRefWidth, DownscaleMode);
  m_iDownHeight = DownScale(m_iRefHeight, DownscaleMode);
  // A screen without size leaves the effect uninitialised.
  return m_Chain.Build(m_iRefWidth, m_iRefHeight, m_iDownWidth, m_iDownHeight, m_spPrePassTexture, m_spTargetContext->GetCamera());
}

void VFakeGlowPostProcess::_OnInitialized() {
  // Both techniques are made anew for the stored values.
  m_fMadeBlurValue = std::nanf("");
  // NaN compares unequal to everything, so the setters cannot take their "unchanged" exit. Bias
  // alone is enough for the bright-pass, since its test needs all three values to match.
  m_fMadeBias = std::nanf("");
  SetBlurOffset(BlurValue);
  SetGlowParameters(Bias, Exponent, Scale);
  // The two setters return nothing and report failure through this flag, so a failed effect gets
  // no composite technique and is not registered.
  if (!m_bIsInitialized) return;
  m_Chain.CreateCompositeTechnique();
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetFakeGlowPostProcess(this);
}

// A value that is not finite is ignored. With a built chain, BlurValue changes only once the
// technique was made for it, so after a failure it still holds the previous offset.
void VFakeGlowPostProcess::SetBlurOffset(float fOffset) {
  if (!std::isfinite(fOffset)) return;
  if (!m_Chain.IsBuilt()) {
    BlurValue = fOffset;
    return;
  }
  if (fOffset == m_fMadeBlurValue && m_Chain.HasBlurTechnique()) return;
  if (!m_Chain.SetBlurOffset(fOffset, Vision::Shaders.LoadShaderLibrary(_GetShaderLibraryName(), 1))) {
    m_bIsInitialized = false;
    return;
  }
  BlurValue = m_fMadeBlurValue = fOffset;
}

void VFakeGlowPostProcess::GetGlowParameters(float& fBias, float& fExponent, float& fScale) const {
  fBias = Bias;
  fExponent = Exponent;
  fScale = Scale;
}

// All three values are taken together or not at all: one that is not finite rejects the call, and
// a failed technique leaves the stored three unchanged.
void VFakeGlowPostProcess::SetGlowParameters(float fBias, float fExponent, float fScale) {
  if (!std::isfinite(fBias) || !std::isfinite(fExponent) || !std::isfinite(fScale)) return;
  if (!m_Chain.IsBuilt()) {
    Bias = fBias;
    Exponent = fExponent;
    Scale = fScale;
    return;
  }
  if (fBias == m_fMadeBias && fExponent == m_fMadeExponent && fScale == m_fMadeScale && m_Chain.HasGlowTechnique()) return;
  // The technique has to match the mode that _CreateTechniques used for the down-sampled size,
  // which is why a mode change goes through a full set-up.
  const char* technique = DownscaleMode == DOWNSCALE_4X ? "GlowDownsample4x4" : "GlowDownsample2x2";
  if (!m_Chain.SetGlowParameters(fBias, fExponent, fScale, technique, Vision::Shaders.LoadShaderLibrary(_GetShaderLibraryName(), 1))) {
    m_bIsInitialized = false;
    return;
  }
  Bias = m_fMadeBias = fBias;
  Exponent = m_fMadeExponent = fExponent;
  Scale = m_fMadeScale = fScale;
}

void VFakeGlowPostProcess::SetDownScaleMode(GlowDownscale_e eMode) {
  if (eMode == DownscaleMode) return;
  // Taken down under the old mode and set up under the new one, because the chain's sizes are
  // fixed when it is built. This also starts an effect that was not initialised before.
  DeInitializePostProcessor();
  DownscaleMode = eMode;
  InitializePostProcessor();
}

bool VFakeGlowPostProcess::SetVariable(const char* szName, const char* szValue) {
  // The variable is written straight into the field, past the setters and their finite checks, so
  // only the new set-up below carries it into sizes and techniques. That set-up also runs when the
  // name or value was refused.
  const bool result = szName && szValue && VisVariableList_cl::SetObjectVariable(this, szName, szValue);
  if (m_bIsInitialized) {
    DeInitializePostProcessor();
    InitializePostProcessor();
  }
  return result;
}

void VFakeGlowPostProcess::RemoveContext() { RemoveRenderContext(m_spTargetContext); }

void VFakeGlowPostProcess::ShowEffect(bool bShow) {
  for (int i = 0; i < 2; ++i)
    if (VisRenderContext_cl* c = m_Chain.GetPingPongContext(i)) c->SetRenderingEnabled(bShow);
  if (m_spPrePassContext) m_spPrePassContext->SetRenderingEnabled(true);
}

// Replaces the base's composite, which draws nothing without a manager, and this effect passes
// none.
void VFakeGlowPostProcess::Execute() {
  if (!SystemOption::GetInstance()->IsFakeGlowEffect() || !m_bIsInitialized) return;
  // The clamp applies to this draw only: -5 draws 0 pairs and 1000 draws 256, while GetBlurPasses
  // still returns the number that was set.
  m_Chain.Draw(std::clamp(BlurPasses, 0, kMaxBlurPasses), m_spTargetContext);
}

void VFakeGlowPostProcess::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << IsActive() << (int)DownscaleMode << Bias << Exponent << Scale << BlurValue << BlurPasses;
    WriteRendererNode(ar);
    return;
  }
  bool active = false;
  int mode = 0, passes = 0;
  float bias = 0, exponent = 0, scale = 0, offset = 0;
  IVRendererNode* node = nullptr;
  // Must read in the order the saving branch writes, the mode as an int. Everything lands in
  // locals first, so an archive refused below leaves the object's properties as they were.
  ar >> active >> mode >> bias >> exponent >> scale >> offset >> passes >> node;
  if (!ArchiveCanBeTaken(ar, "VFakeGlowPostProcess", {bias, exponent, scale, offset}, node)) return;
  SetActive(active);
  TakeRendererNode(node, true);
  // A scene's fake glow always runs with these values, whatever it stored.
  Bias = 0.0f;
  Exponent = 0.01f;
  Scale = 0.1f;
  DownscaleMode = DOWNSCALE_4X;
  BlurValue = 1.0f;
  BlurPasses = 10;
  InitializePostProcessor();
}

void VFakeGlowPostProcess::DeInitializePostProcessor() {
  const bool hadContexts = m_spPrePassContext || m_spTargetContext;
  // Contexts can exist without the flag, after an attempt that failed halfway or a setter that
  // cleared it, and they still need taking down.
  if (!m_bIsInitialized && !hadContexts) return;
  if (VQuenvarelSceneManager::Exists()) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    // Another fake glow may have registered since, and its entry must stay.
    if (sm->GetFakeGlowPostProcess() == this) sm->SetFakeGlowPostProcess(nullptr);
  }
  m_Chain.Release();
  m_spSourceTextures[0] = nullptr;
  VEntityEffectPostProcessBase::DeInitializePostProcessor();
}
