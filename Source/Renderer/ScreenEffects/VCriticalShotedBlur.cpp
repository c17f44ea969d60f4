/*
 * Runs a small state machine that decides on which frames a full-screen pass is drawn and how
 * strongly. ShowEffect sets the phase, Execute moves it on through AdvancePulse, and the resulting
 * m_fIntensity goes to the shader. SetEffectType, the editor variables and Serialize all write the
 * same three phase lengths, so the last writer sets the tempo. Initialisation must have succeeded
 * before Execute does anything; DeInitializePostProcessor undoes it and withdraws the effect from
 * the scene manager.
 */
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/Frame/VEffectFrameTime.h"

#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

START_VAR_TABLE_BUILDER(VCriticalShotedBlur, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VCriticalShotedBlur, m_bShow, "Show", "Hide", "Hide,Show", 0, 0)
  DEFINE_VAR_COLORREF(VCriticalShotedBlur, m_BlurColor, "Color", "128/0/0/255", 0, 0)
  DEFINE_VAR_FLOAT(VCriticalShotedBlur, m_fIncreaseTime, "IncreaseTime", "0.15f", 0, 0)
  DEFINE_VAR_FLOAT(VCriticalShotedBlur, m_fDecreaseTime, "DecreaseTime", "0.3f", 0, 0)
  DEFINE_VAR_FLOAT(VCriticalShotedBlur, m_fWaitMaxTime, "WaitTime", "0.5f", 0, 0)
  DEFINE_VAR_FLOAT(VCriticalShotedBlur, m_fNear, "Near", "0.3f", 0, 0)
  DEFINE_VAR_FLOAT(VCriticalShotedBlur, m_fFar, "Far", "0.45f", 0, 0)
  pList->Add(VisVariable_cl::NewVariable("m_sMaskTextureFile", "Mask Texture File(.dds)", VULPTYPE_FILENAME, -1, VVARSTORE_NONE, 0, "", 2));
END_VAR_TABLE

VCriticalShotedBlur::VCriticalShotedBlur(IVRendererNode* node) : VPostProcessFrameBase(node, 10002050.0f) {
  // An object built without a node, as for loading, is initialised at the end of Serialize
  // instead.
  if (node) InitializePostProcessor();
}

VCriticalShotedBlur::~VCriticalShotedBlur() {
  // Called here because a base destructor could no longer reach this class's _DestroyContext.
  DeInitializePostProcessor();
  m_spDamageTexture = nullptr;
}

bool VCriticalShotedBlur::_CreateContext() {
  if (!CreateFinalTargetContext("CriticalShotedBlurContext", 0.002f, "VCriticalShotedBlur", &m_iWidth, &m_iHeight)) return false;
  if (!m_sMaskTextureFile.IsEmpty()) m_spMaskTexture = Vision::TextureManager.Load2DTexture(m_sMaskTextureFile.AsChar(), 0);
  return true;
}

bool VCriticalShotedBlur::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("CriticalShotedEffect", lib);
  if (!m_spTechnique) return false;
  if (m_sMaskTextureFile.IsEmpty()) m_sMaskTextureFile = "Textures/CriticalShoted.dds";
  m_spMaskTexture = Vision::TextureManager.Load2DTexture(m_sMaskTextureFile.AsChar(), 0);
  // A missing mask is only logged: the technique alone decides whether this step succeeds.
  if (!m_spMaskTexture) CDebugLog::GetInstance()->ShowLog(1, "criticalshotedblur [%s] load mask texture fail", m_sMaskTextureFile.AsChar());
  m_spDamageTexture = Vision::TextureManager.Load2DTexture("Textures/DamageShoted.dds", 0);
  m_bShow = false;
  m_fIntensity = 0.0f;
  return true;
}

void VCriticalShotedBlur::_DestroyContext() {
  m_spTechnique = nullptr;
  RemoveRenderContext(m_spTargetContext);
  m_spMaskTexture = nullptr;
}

void VCriticalShotedBlur::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  // Cleared before the teardown, so a second call, such as the destructor's after an explicit one,
  // returns at once.
  m_bIsInitialized = false;
  _DestroyContext();
  // The manager may already be gone at shutdown, and GetInstance is not called in that case.
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Another blur may have registered since; only this object's own entry is cleared, so that no
  // dangling pointer stays behind.
  if (sm->GetCriticalShotedBlur() == this) sm->SetCriticalShotedBlur(nullptr);
}

void VCriticalShotedBlur::ShowEffect(bool bShow) {
  m_bShow = bShow;
  // Showing an effect that is already shown also passes here and restarts its pulse from 0.
  m_fPhaseTime = 0.0f;
  m_fIntensity = 0.0f;
  m_iPhase = bShow ? PHASE_RISING : PHASE_OFF;
  SwitchShown(bShow);
}

void VCriticalShotedBlur::SetEffectType(int iType) {
  // Leaving early keeps phase lengths that were edited or loaded for the current type. On a real
  // change they are overwritten, while the phase and its elapsed time run on.
  if (iType == m_iEffectType) return;
  m_iEffectType = iType;
  const bool damage = iType == 1;
  m_fIncreaseTime = damage ? 0.05f : 0.15f;
  m_fDecreaseTime = damage ? 0.1f : 0.3f;
  m_fWaitMaxTime = damage ? 1.0f : 0.5f;
}

void VCriticalShotedBlur::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

void VCriticalShotedBlur::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue) return;
  if (strcmp(szName, "m_bShow") == 0) {
    const int show = ParseShowText(szValue);
    // A negative answer means the text was not understood, and the effect then stays as it is.
    if (show >= 0) ShowEffect(show == 1);
  } else if (strcmp(szName, "m_sMaskTextureFile") == 0 && *szValue) {
    m_spMaskTexture = Vision::TextureManager.Load2DTexture(szValue, 0);
  }
}

namespace {
// Whether a phase of that length is over after that time: a phase without length (0 or
// less) is over as soon as it starts, so that no time is divided by it.
bool PhaseIsOver(float fTime, float fLength) { return fTime > fLength || !(fLength > 0.0f); }
}  // namespace

bool VCriticalShotedBlur::AdvancePulse(float fFrameTime) {
  fFrameTime = VEffectFrameTime(fFrameTime);
  switch (m_iPhase) {
    case PHASE_RISING:
      m_fPhaseTime += fFrameTime;
      // Time beyond the end of a phase is dropped, not carried over. With a rise of 0.15 s and
      // frames of 0.1 s, the first gives 0.1 / 0.15 = 0.67; the second reaches 0.2, so the
      // intensity is set to exactly 1 and the fall starts from time 0.
      if (PhaseIsOver(m_fPhaseTime, m_fIncreaseTime)) {
        m_fIntensity = 1.0f;
        m_iPhase = PHASE_FALLING;
        m_fPhaseTime = 0.0f;
      } else {
        m_fIntensity = m_fPhaseTime / m_fIncreaseTime;
      }
      return true;
    case PHASE_FALLING:
      m_fPhaseTime += fFrameTime;
      if (PhaseIsOver(m_fPhaseTime, m_fDecreaseTime)) {
        m_iPhase = PHASE_PAUSING;
        m_fPhaseTime = 0.0f;
        m_fIntensity = 0.0f;
        // The frame that ends the fall draws nothing, as its intensity would be 0.
        return false;
      }
      // Mirrors the rise: 0.1 s into a fall of 0.3 s leaves 1 - 0.33 = 0.67.
      m_fIntensity = 1.0f - m_fPhaseTime / m_fDecreaseTime;
      return true;
    case PHASE_PAUSING:
      m_fPhaseTime += fFrameTime;
      m_fIntensity = 0.0f;
      if (m_fPhaseTime < m_fWaitMaxTime) return false;
      m_iPhase = PHASE_RISING;
      m_fPhaseTime = 0.0f;
      // The frame that ends the pause does draw, still at intensity 0; the rise gains its first
      // time on the next frame.
      return true;
    default: m_fIntensity = 0.0f; return false;
  }
}

void VCriticalShotedBlur::Execute() {
  IVRendererNode* node = GetOwner();
  VCompiledShaderPass* pass = m_bIsInitialized && node && m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  // The pass is tested first, so the pulse stands still while there is nothing to draw with. The
  // context is activated only on frames that draw.
  if (!pass || !AdvancePulse(GetFrameTime())) return;
  ActivateContext(m_spTargetContext);
  VTextureObject* scene = node->GetRendererNodeTexture(0);
  pass->SetSamplerTexture(0, scene);
  pass->SetSamplerTexture(1, m_iEffectType == 1 ? m_spDamageTexture.GetPtr() : m_spMaskTexture.GetPtr());
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  if (!buffer) {
    // The samplers were filled above, so leaving without a draw has to let go of the scene and
    // mask textures here.
    pass->ReleaseSamplerTextures();
    return;
  }
  VShaderConstantHelper::SetNamedConstant(buffer, "fBlurIntensity", &m_fIntensity, 1);
  pass->SetModified();
  DrawScreenQuad(*pass, scene);
}

void VCriticalShotedBlur::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_fIncreaseTime << m_fDecreaseTime << m_fWaitMaxTime << m_BlurColor << m_fNear << m_fFar << m_sMaskTextureFile;
    return;
  }
  // Loading goes through locals, so an archive that is refused leaves every member as it was. The
  // reading order must match the writing order above.
  float rise = 0, fall = 0, wait = 0, nearValue = 0, farValue = 0;
  VColorRef colour;
  VString mask;
  ar >> rise >> fall >> wait >> colour >> nearValue >> farValue >> mask;
  if (!ArchiveCanBeTaken(ar, "VCriticalShotedBlur", {rise, fall, wait, nearValue, farValue})) return;
  m_fIncreaseTime = rise;
  m_fDecreaseTime = fall;
  m_fWaitMaxTime = wait;
  m_BlurColor = colour;
  m_fNear = nearValue;
  m_fFar = farValue;
  m_sMaskTextureFile = mask;
  // Comes last because _CreateContext and _CreateTechniques read the mask file name just loaded.
  InitializePostProcessor();
}
