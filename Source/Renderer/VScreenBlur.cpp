/*
 * Each frame Execute first moves the strength m_fBlur as the animation type asks, then draws a
 * chain of full-screen passes through DrawPass, each later pass reading what an earlier one left
 * in a scratch texture. The last pass combines the scene with the twice-filtered image and goes to
 * the node's final colour target. Scratch textures and contexts come from _CreateContext, shaders
 * from _CreateTechniques, and Execute draws only while m_bIsInitialized is set and there is an
 * owner node. ShowEffect chooses how the strength moves from then on.
 */
#include "Renderer/VScreenBlur.h"

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VScreenBlur, VPostProcessFrameBase, nullptr)

namespace {
// The order is the order of the passes: Execute picks techniques by these indices, so a swap here
// runs the wrong shader in a pass.
const char* const kTechniques[4] = {"DownScreen4x4Effect", "GaussXFilterEffect", "GaussYFilterEffect", "ScreenBlurModulateEffect"};
// Symmetric about index 6, which gets offset 0 in Execute. The weights add up to about 0.999, so a
// sum weighted by them keeps the brightness almost unchanged.
const float kGaussWeights[13] = {0.002216f, 0.008764f, 0.026995f, 0.064759f, 0.120985f, 0.176033f, 0.199471f,
                                 0.176033f, 0.120985f, 0.064759f, 0.026995f, 0.008764f, 0.002216f};
}  // namespace

VScreenBlur::VScreenBlur(IVRendererNode* node) : VPostProcessFrameBase(node, 10002030.0f) {
  if (node) InitializePostProcessor();
}

VScreenBlur::~VScreenBlur() { DeInitializePostProcessor(); }

VisRenderContext_cl* VScreenBlur::GetContext(int i) const {
  // Index 0 is the base class's target context and the others are shifted by one, so 3 gives
  // m_spContexts[2]. An index outside 0 to 3 gives null.
  if (i == 0) return m_spTargetContext;
  return (i >= 1 && i <= 3) ? m_spContexts[i - 1].GetPtr() : nullptr;
}

bool VScreenBlur::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  // Contexts of an earlier attempt that failed later on are not added a second time.
  RemoveRenderContext(m_spTargetContext);
  for (auto& c : m_spContexts) RemoveRenderContext(c);
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(m_iWidth, m_iHeight);
  ScratchTexturePool_cl& pool = ScratchTexturePool_cl::GlobalManager();
  // The three requests differ only in the last argument, i. The passes need separate textures
  // because each reads one while writing the next. The division drops remainders: 1366 x 768 gives
  // 341 x 192.
  for (int i = 0; i < 3; ++i) m_spScratch[i] = pool.GetScratchTexture(m_iWidth / 4, m_iHeight / 4, 2, i);
  SetUpTargetContext(CreatePassContext(ref, m_spScratch[0], 0.001f), "ScreenBlurContext");
  m_spSourceTextures[0] = node->GetRendererNodeTexture(0);
  m_spContexts[0] = CreatePassContext(ref, m_spScratch[1], 0.002f);
  m_spContexts[1] = CreatePassContext(ref, m_spScratch[2], 0.002f);
  m_spContexts[2] = CreatePassContext(ref, node->GetFinalColorTarget(), 0.003f);
  m_spContexts[2]->SetVisibilityCollector(nullptr, true);
  ShowCreateContextLog("VScreenBlur");
  return true;
}

bool VScreenBlur::_CreateTechniques(VShaderEffectLib* lib) {
  for (int i = 0; i < 4; ++i) {
    m_spTechniques[i] = CreateTechnique(kTechniques[i], lib);
    // Stops at the first technique that can't be made, before the strength is reset.
    if (!m_spTechniques[i]) return false;
  }
  m_fBlur = 0.0f;
  return true;
}

void VScreenBlur::DeInitializePostProcessor() {
  // Makes a second call harmless, as when the destructor runs after an explicit call.
  if (!m_bIsInitialized) return;
  for (auto& t : m_spTechniques) t = nullptr;
  for (auto& s : m_spScratch) s = nullptr;
  m_bIsInitialized = false;
  RemoveRenderContext(m_spTargetContext);
  for (auto& c : m_spContexts) RemoveRenderContext(c);
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Clears the manager's pointer only if it is this object, so another registered blur stays in
  // place.
  if (sm->GetScreenBlur() == this) sm->SetScreenBlur(nullptr);
}

void VScreenBlur::Enable() {
  for (int i = 0; i < 4; ++i)
    if (VisRenderContext_cl* c = GetContext(i)) c->SetRenderingEnabled(true);
}

void VScreenBlur::Disable() {
  for (int i = 0; i < 4; ++i)
    if (VisRenderContext_cl* c = GetContext(i)) c->SetRenderingEnabled(false);
}

// A rising blur starts at 0 and a falling one at 1, whatever the strength was before. At speed 2
// either takes time steps adding up to 0.5 to cross the range.
void VScreenBlur::ShowEffect(eScreenBlurAnimationType type, float speed) {
  m_eAniType = type;
  m_fSpeed = speed;
  switch (type) {
    case SCREENBLUR_STOP: SetActive(false); break;
    case SCREENBLUR_ADDBLUR: m_fBlur = 0.0f; SetActive(true); Enable(); break;
    case SCREENBLUR_MINUSBLUR: m_fBlur = 1.0f; SetActive(true); Enable(); break;
    default: break;
  }
}

bool VScreenBlur::DrawPass(VCompiledTechnique* tech, VTextureObject* tex0, VTextureObject* tex1, const char* constName, const float* values,
                           int count) {
  VCompiledShaderPass* pass = tech ? tech->GetShader(0) : nullptr;
  if (!pass) return false;
  pass->SetSamplerTexture(0, tex0);
  if (tex1) pass->SetSamplerTexture(1, tex1);
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  if (!buffer) {
    // The sampler textures are already bound here, so this early exit has to release them too.
    pass->ReleaseSamplerTextures();
    return false;
  }
  if (constName) VShaderConstantHelper::SetNamedConstant(buffer, constName, values, count);
  // A second texture marks the blend pass: only Execute's last call passes one, so strength, tint
  // and centre are written for that pass alone.
  if (tex1) {
    VShaderConstantHelper::SetNamedConstant(buffer, "fBlurIntensity", &m_fBlur, 1);
    VShaderConstantHelper::SetNamedConstant(buffer, "vBlurColor", m_fTint, 3);
    const float centre[4] = {0.5f, 0.5f, 0.0f, 0.3f};
    VShaderConstantHelper::SetNamedConstant(buffer, "vCharacterPos", centre, 4);
    pass->SetModified();
  }
  IVRender2DInterface* r2d = Vision::RenderLoopHelper.BeginOverlayRendering();
  r2d->Draw2DBufferWithShader(6, GetOwner()->GetScreenQuad(), tex0, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  pass->ReleaseSamplerTextures();
  return true;
}

void VScreenBlur::Execute() {
  const float dt = Vision::GetTimer()->GetTimeDifference();
  switch (m_eAniType) {
    case SCREENBLUR_STOP:
      m_fBlur = 0.0f;
      Disable();
      return;
    case SCREENBLUR_ADDBLUR:
      m_fBlur += m_fSpeed * dt;
      // The strength stays at 1 and the passes go on drawing until ShowEffect chooses something
      // else.
      if (m_fBlur > 1.0f) m_fBlur = 1.0f;
      break;
    case SCREENBLUR_MINUSBLUR:
      m_fBlur -= m_fSpeed * dt;
      if (m_fBlur < 0.0f) {
        // Nothing is drawn this time; the next call takes the STOP case, which zeroes the strength
        // and switches the contexts off.
        m_eAniType = SCREENBLUR_STOP;
        return;
      }
      break;
    case SCREENBLUR_LOOP:
      m_fBlur += m_fSpeed * dt;
      // Restarts at exactly 0 and drops the excess: 0.98 plus a step of 0.05 gives 0, not 0.03.
      if (m_fBlur > 1.0f) m_fBlur = 0.0f;
      break;
    default: break;
  }
  // Tested after the animation step, so the strength keeps moving even while nothing can be drawn.
  if (!m_bIsInitialized || !GetOwner()) return;
  IVRendererNode* node = GetOwner();
  const float W = (float)m_iWidth, H = (float)m_iHeight;
  // Sixteen samples of four floats, the last two of each left at 0. Offsets run from -1.5 to +1.5
  // source pixels, so with W = 1920 the first column lies at about -0.00078.
  float down[16 * 4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      down[(r * 4 + c) * 4 + 0] = ((float)c - 1.5f) / W;
      down[(r * 4 + c) * 4 + 1] = ((float)r - 1.5f) / H;
    }
  if (!DrawPass(m_spTechniques[0], node->GetRendererNodeTexture(0), nullptr, "g_vDown4x4SampleFilter", down, 16 * 4)) return;
  float gauss[13 * 4];
  // The same rounded-down division as for the scratch textures, so one step of k is exactly one of
  // their texels and the kernel reaches 6 texels to each side. Both Gaussian passes receive this
  // one table, with the horizontal offset in component 0 and the vertical in component 1.
  const float w = (float)(m_iWidth / 4), h = (float)(m_iHeight / 4);
  for (int k = 0; k < 13; ++k) {
    gauss[k * 4 + 0] = (float)(k - 6) / w;
    gauss[k * 4 + 1] = (float)(k - 6) / h;
    gauss[k * 4 + 2] = kGaussWeights[k];
    gauss[k * 4 + 3] = 1.0f;
  }
  m_spContexts[0]->Activate();
  // The switch has to be carried out before the draw, or the pass would still go to the previous
  // context's target.
  VisRenderContext_cl::PerformPendingContextSwitch();
  if (!DrawPass(m_spTechniques[1], m_spScratch[0], nullptr, "g_vGaussFilter", gauss, 13 * 4)) return;
  m_spContexts[1]->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  if (!DrawPass(m_spTechniques[2], m_spScratch[1], nullptr, "g_vGaussFilter", gauss, 13 * 4)) return;
  m_spContexts[2]->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  DrawPass(m_spTechniques[3], node->GetRendererNodeTexture(0), m_spScratch[2], nullptr, nullptr, 0);
}
