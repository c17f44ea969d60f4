/*
 * Blurs the rendered image with a strength that is constant, fades out once or fades repeatedly,
 * depending on the play type. The frame base runs the initialisation and calls the hooks here for
 * the context, the technique and the registration with the scene manager. ShowEffect starts a
 * single fade; Execute then advances the time each frame, works out the current sample range and
 * draws a screen quad with it. When the single fade ends, Execute switches the effect off again.
 */
#include "Renderer/VRadialBlur.h"

#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VRadialBlur, VPostProcessFrameBase, nullptr)

VRadialBlur::VRadialBlur(IVRendererNode* node) : VPostProcessFrameBase(node, 10002020.0f) {
  // The frame base is fully built by now, so its initialisation reaches the hooks of this class.
  if (node) InitializePostProcessor();
}

VRadialBlur::~VRadialBlur() {
  DeInitializePostProcessor();
  m_spTechnique = nullptr;
}

bool VRadialBlur::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // left by an earlier attempt that failed later on
  SetUpTargetContext(CreatePassContext(ref, node->GetFinalColorTarget(), 0.001f), "RadialBlurContext");
  ShowCreateContextLog("VRadialBlur");
  return true;
}

bool VRadialBlur::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("RadialBlurEffect", lib);
  return m_spTechnique != nullptr;
}

// Runs only after the context and technique exist, so the scene manager is never given a blur
// whose initialisation failed.
void VRadialBlur::_OnInitialized() {
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetRadialBlur(this);
}

void VRadialBlur::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_spTechnique = nullptr;
  m_bIsInitialized = false;
  RemoveRenderContext(m_spTargetContext);
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Clears the entry only if it still names this object, so a blur registered later is kept.
  if (sm->GetRadialBlur() == this) sm->SetRadialBlur(nullptr);
}

// Restarts the fade from full strength even if one is running, and replaces any other play type.
// With the option off nothing changes, so a running effect goes on.
void VRadialBlur::ShowEffect() {
  if (!SystemOption::GetInstance()->GetRadialBlur()) return;
  SetActive(true);
  m_fPlayTime = 0.0f;
  m_ePlayType = PLAY_ONCE;
  if (m_spTargetContext) m_spTargetContext->SetRenderingEnabled(true);
}

void VRadialBlur::Execute() {
  const float dt = Vision::GetTimer()->GetTimeDifference();
  switch (m_ePlayType) {
    case PLAY_STATIC: m_fCurrentSampleRange = m_fSampleRange; break;
    case PLAY_ONCE:
      m_fPlayTime += dt;
      // The end is tested before the range is computed, so the last frame draws nothing. Both
      // switches that ShowEffect turned on are turned off here.
      if (m_fPlayTime >= m_fPlayMaxTime) {
        m_fPlayTime = m_fPlayMaxTime;
        SetActive(false);
        if (m_spTargetContext) m_spTargetContext->SetRenderingEnabled(false);
        return;
      }
      // The range falls in a straight line from full to zero. With a range of 0.5 and a play time
      // of 2 seconds, it is (1 - 0.25) * 0.5 = 0.375 after half a second.
      m_fCurrentSampleRange = (1.0f - m_fPlayTime / m_fPlayMaxTime) * m_fSampleRange;
      break;
    case PLAY_LOOP:
      m_fPlayTime += dt;
      // The time returns to zero and drops any excess, so each round begins at the full range.
      if (m_fPlayTime >= m_fPlayMaxTime) m_fPlayTime = 0.0f;
      m_fCurrentSampleRange = (1.0f - m_fPlayTime / m_fPlayMaxTime) * m_fSampleRange;
      break;
    case PLAY_DISABLE: return;
    default: break;
  }
  // This follows the timing above, so a single fade still runs out when nothing can be drawn.
  if (m_fCurrentSampleRange <= 0.0f || !m_spTechnique || !GetOwner()) return;
  if (m_spTargetContext) m_spTargetContext->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  VCompiledShaderPass* pass = m_spTechnique->GetShader(0);
  if (!pass) return;
  pass->SetSamplerTexture(0, GetOwner()->GetRendererNodeTexture(0));
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  if (!buffer) {
    // The texture is already bound at this point, so this exit has to release it as the normal end
    // does.
    pass->ReleaseSamplerTextures();
    return;
  }
  VShaderConstantHelper::SetNamedConstant(buffer, "fSampleRange", &m_fCurrentSampleRange, 1);
  VShaderConstantHelper::SetNamedConstant(buffer, "fModulateStart", &m_fModulateStart, 1);
  pass->SetModified();
  float filter[16 * 4] = {};
  const float w = (float)m_iWidth;
  // Sixteen horizontal offsets in texture coordinates, one in the first component of each
  // four-float entry: entries 0 to 7 hold 1/w to 8/w, entries 8 to 15 hold -1/w to -8/w. At a
  // width of 1000, entry 2 is 0.003 and entry 10 is -0.003.
  for (int i = 0; i < 16; ++i) filter[i * 4] = i < 8 ? (float)(i + 1) / w : -(float)(i - 7) / w;
  VShaderConstantHelper::SetNamedConstant(buffer, "g_vFilter", filter, 16 * 4);
  IVRender2DInterface* r2d = Vision::RenderLoopHelper.BeginOverlayRendering();
  r2d->Draw2DBufferWithShader(6, GetOwner()->GetScreenQuad(), GetOwner()->GetRendererNodeTexture(0), *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  pass->ReleaseSamplerTextures();
}
