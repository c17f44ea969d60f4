/*
 * Blurs the scene with a strength that can be constant, fade out once or fade in a loop. Execute
 * first lets AdvanceStrength move the play clock and compute the strength, and draws only when
 * that reports something to show. ShowEffect starts a single fade, and the end of that fade
 * switches the component and its context off again. Initialising registers the object with the
 * scene manager, and DeInitializePostProcessor withdraws it.
 */
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/Frame/VEffectFrameTime.h"

#include <cmath>

#include "Base/VArchive.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

START_VAR_TABLE_BUILDER(VRadialBlur, VPostProcessingBaseComponent)
  DEFINE_VAR_FLOAT(VRadialBlur, m_fSampleRange, "SampleRange", "4.0", 0, 0)
  DEFINE_VAR_FLOAT(VRadialBlur, m_fModulateStart, "ModulateStart", "10.0", 0, 0)
  DEFINE_VAR_ENUM(VRadialBlur, m_ePlayType, "PlayType", "Static", "Static,Once,Loop,Disable", 0, 0)
  DEFINE_VAR_FLOAT(VRadialBlur, m_fPlayMaxTime, "PlayTime", "0.5", 0, 0)
END_VAR_TABLE

VRadialBlur::VRadialBlur(IVRendererNode* node) : VPostProcessFrameBase(node, 10002020.0f) {
  if (node) InitializePostProcessor();
}

VRadialBlur::~VRadialBlur() {
  DeInitializePostProcessor();
  m_spTechnique = nullptr;
}

bool VRadialBlur::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = GetReferenceContextFor(1);
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // a context made before is never added a second time
  SetUpTargetContext(CreatePassContext(ref, node->GetFinalColorTarget(), 0.001f), "RadialBlurContext");
  ShowCreateContextLog("VRadialBlur");
  return true;
}

bool VRadialBlur::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("RadialBlurEffect", lib);
  return m_spTechnique != nullptr;
}

void VRadialBlur::_OnInitialized() {
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetRadialBlur(this);
}

void VRadialBlur::_DestroyContext() {
  m_spTechnique = nullptr;
  RemoveRenderContext(m_spTargetContext);
}

void VRadialBlur::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_bIsInitialized = false;
  // Done before the manager is looked up, so the technique and context are released even when no
  // manager exists.
  _DestroyContext();
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->GetRadialBlur() == this) sm->SetRadialBlur(nullptr);
}

// With the option off nothing changes, not even a running fade. Otherwise the clock restarts, so a
// call in the middle of a fade jumps back to full strength.
void VRadialBlur::ShowEffect() {
  if (!SystemOption::GetInstance()->GetRadialBlur()) return;
  SetActive(true);
  m_fPlayTime = 0.0f;
  m_ePlayType = PLAY_ONCE;
  // Undoes the switch-off at the end of the previous single fade; without it a second ShowEffect
  // would leave the context disabled.
  if (m_spTargetContext) m_spTargetContext->SetRenderingEnabled(true);
}

// Returns whether to draw this frame. Each call moves the clock in the Once and Loop modes, so
// calling it twice in a frame would make the fade run faster.
bool VRadialBlur::AdvanceStrength(float dt) {
  dt = VEffectFrameTime(dt);
  switch (m_ePlayType) {
    case PLAY_STATIC: m_fCurrentSampleRange = m_fSampleRange; break;
    case PLAY_ONCE:
      m_fPlayTime += dt;
      // A play time of no length (0 or less) has no fade to run through: it ends at once.
      if (m_fPlayTime >= m_fPlayMaxTime || !(m_fPlayMaxTime > 0.0f)) {
        m_fPlayTime = m_fPlayMaxTime;
        SetActive(false);
        if (m_spTargetContext) m_spTargetContext->SetRenderingEnabled(false);
        return false;
      }
      // Falls linearly from the full range to 0: with a range of 4, a play time of 0.5 and 0.125
      // elapsed, the strength is 0.75 * 4 = 3.
      m_fCurrentSampleRange = (1.0f - m_fPlayTime / m_fPlayMaxTime) * m_fSampleRange;
      break;
    case PLAY_LOOP:
      m_fPlayTime += dt;
      // The time beyond the end is dropped, so each round starts at exactly full strength.
      if (m_fPlayTime >= m_fPlayMaxTime) m_fPlayTime = 0.0f;
      // A play time of 0 has no fade to run through: the strength stays as it was.
      if (m_fPlayMaxTime > 0.0f) m_fCurrentSampleRange = (1.0f - m_fPlayTime / m_fPlayMaxTime) * m_fSampleRange;
      break;
    case PLAY_DISABLE: return false;
    default: break;
  }
  return m_fCurrentSampleRange > 0.0f;
}

void VRadialBlur::Execute() {
  IVRendererNode* node = GetOwner();
  VCompiledShaderPass* pass = m_bIsInitialized && node && m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  // The pass is tested first, so the clock stands still while there is nothing to draw with.
  if (!pass || !AdvanceStrength(GetFrameTime())) return;
  ActivateContext(m_spTargetContext);
  VTextureObject* scene = node->GetRendererNodeTexture(0);
  pass->SetSamplerTexture(0, scene);
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  if (!buffer) {
    pass->ReleaseSamplerTextures();
    return;
  }
  VShaderConstantHelper::SetNamedConstant(buffer, "fSampleRange", &m_fCurrentSampleRange, 1);
  VShaderConstantHelper::SetNamedConstant(buffer, "fModulateStart", &m_fModulateStart, 1);
  pass->SetModified();
  float filter[16 * 4] = {};
  const float w = (float)m_iWidth;
  // Sixteen horizontal offsets in texture coordinates: entries 0 to 7 step right by 1 to 8 texels,
  // entries 8 to 15 step left by 1 to 8. At a width of 1280 the farthest is 8 / 1280 = 0.00625.
  // The other three floats of each entry stay 0.
  for (int i = 0; i < 16; ++i) filter[i * 4] = i < 8 ? (float)(i + 1) / w : -(float)(i - 7) / w;
  VShaderConstantHelper::SetNamedConstant(buffer, "g_vFilter", filter, 16 * 4);
  DrawScreenQuad(*pass, scene);
}

void VRadialBlur::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_fSampleRange << m_fModulateStart << m_fPlayMaxTime;
    WriteRendererNode(ar);
    ar << (int32_t)m_ePlayType;
    return;
  }
  float range = 0, modulate = 0, maxTime = 0;
  IVRendererNode* node = nullptr;
  int32_t playType = 0;
  ar >> range >> modulate >> maxTime >> node >> playType;
  // Nothing has been stored yet, so a refused archive leaves the blur as it was and uninitialised
  // if it was so before.
  if (!ArchiveCanBeTaken(ar, "VRadialBlur", {range, modulate, maxTime}, node)) return;
  m_fSampleRange = range;
  m_fModulateStart = modulate;
  m_fPlayMaxTime = maxTime;
  TakeRendererNode(node, true);
  InitializePostProcessor();
  m_ePlayType = playType;
  // Play time is not archived, so a loaded fade begins at its start.
  m_fPlayTime = 0.0f;
}
