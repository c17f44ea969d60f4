/*
 * Moves a blur strength along with the frame time and, in a frame that draws, sends the scene
 * through four chained passes. Execute first lets AdvanceStrength change m_fBlur and decide
 * whether the frame is drawn. The passes then hand the image on: the scene goes into scratch
 * texture 0, that into 1, that into 2, and the last pass mixes 2 with the scene into the node's
 * final target. _CreateContext makes the contexts and scratch textures, _CreateTechniques the
 * shaders, and _DestroyContext drops them together.
 */
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/Frame/VEffectFrameTime.h"

#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

// The enum texts stand in the order of eScreenBlurAnimationType, and OnVariableValueChanged
// compares against the same spellings, so a renamed text has to change in both places.
START_VAR_TABLE_BUILDER(VScreenBlur, VPostProcessingBaseComponent)
  DEFINE_VAR_FLOAT(VScreenBlur, m_fStartBlur, "StartBlur", "0.0", 0, 0)
  DEFINE_VAR_FLOAT(VScreenBlur, m_fSpeed, "Speed", "5.0", 0, 0)
  DEFINE_VAR_ENUM(VScreenBlur, m_eAniType, "AniType", "Stop", "Stop,AddBlur,MinusBlur,Loop", 0, 0)
END_VAR_TABLE

namespace {
// The position in this list is the technique number that BeginPass takes.
const char* const kTechniques[4] = {"DownScreen4x4Effect", "GaussXFilterEffect", "GaussYFilterEffect", "ScreenBlurModulateEffect"};
// A Gaussian with a standard deviation of 2 texels, taken from -6 to 6. The weights add up to
// about 0.999, so a sum weighted with them keeps the brightness of the image.
const float kGaussWeights[13] = {0.002216f, 0.008764f, 0.026995f, 0.064759f, 0.120985f, 0.176033f, 0.199471f,
                                 0.176033f, 0.120985f, 0.064759f, 0.026995f, 0.008764f, 0.002216f};
}  // namespace

// Without a node nothing is created yet; Serialize can take one later and initialise then.
VScreenBlur::VScreenBlur(IVRendererNode* node) : VPostProcessFrameBase(node, 10002030.0f) {
  if (node) InitializePostProcessor();
}

// Has to be called here: once the base destructor runs, this class's _DestroyContext can no longer
// be reached.
VScreenBlur::~VScreenBlur() { DeInitializePostProcessor(); }

VisRenderContext_cl* VScreenBlur::GetContext(int i) const {
  if (i == 0) return m_spTargetContext;
  return (i >= 1 && i <= 3) ? m_spContexts[i - 1].GetPtr() : nullptr;
}

bool VScreenBlur::_CreateContext() {
  IVRendererNode* node = GetOwner();
  // The three blur targets are a quarter of the screen each way: a screen under 4 pixels
  // has no room for them (nor a texel step to divide by).
  VisRenderContext_cl* ref = GetReferenceContextFor(4);
  if (!ref) return false;
  // Contexts made before are never added a second time.
  _DestroyContext();
  // The _DestroyContext above has cleared the techniques as well, so _CreateTechniques must run
  // after this method, not before it.
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(m_iWidth, m_iHeight);
  ScratchTexturePool_cl& pool = ScratchTexturePool_cl::GlobalManager();
  // The division drops the remainder: 1366 x 768 gives 341 x 192. Three textures are needed
  // because a pass cannot read the one it draws into.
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
    if (!m_spTechniques[i]) return false;
  }
  m_fBlur = 0.0f;
  return true;
}

void VScreenBlur::_DestroyContext() {
  for (auto& t : m_spTechniques) t = nullptr;
  for (auto& s : m_spScratch) s = nullptr;
  RemoveRenderContext(m_spTargetContext);
  for (auto& c : m_spContexts) RemoveRenderContext(c);
}

// A second call does nothing, as the flag is cleared first. The scene manager's entry is emptied
// only while it is still this blur, so another one registered since stays in place.
void VScreenBlur::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_bIsInitialized = false;
  _DestroyContext();
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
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

// Infinity is refused too: times a frame time of 0 it is not a number, and the comparisons in
// AdvanceStrength would not catch that.
void VScreenBlur::SetSpeed(float s) {
  if (std::isfinite(s)) m_fSpeed = s;
}

void VScreenBlur::ShowEffect(eScreenBlurAnimationType type, float speed) {
  m_eAniType = type;
  SetSpeed(speed);
  switch (type) {
    case SCREENBLUR_STOP: SetActive(false); break;
    // Enable is needed besides SetActive because a stopped frame has switched the contexts off in
    // AdvanceStrength.
    case SCREENBLUR_ADDBLUR: m_fBlur = 0.0f; SetActive(true); Enable(); break;
    case SCREENBLUR_MINUSBLUR: m_fBlur = 1.0f; SetActive(true); Enable(); break;
    default: break;
  }
}

void VScreenBlur::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

void VScreenBlur::OnVariableValueChanged(const char* szName, const char* szValue) {
  // Other variables are ignored here. The texts must match exactly, and an unknown one leaves type
  // and strength as they were.
  if (!szName || !szValue || strcmp(szName, "m_eAniType") != 0) return;
  if (strcmp(szValue, "Stop") == 0) {
    m_eAniType = SCREENBLUR_STOP;
  } else if (strcmp(szValue, "AddBlur") == 0) {
    m_eAniType = SCREENBLUR_ADDBLUR;
    m_fBlur = 0.0f;
  } else if (strcmp(szValue, "MinusBlur") == 0) {
    m_eAniType = SCREENBLUR_MINUSBLUR;
    m_fBlur = 1.0f;
  } else if (strcmp(szValue, "Loop") == 0) {
    m_eAniType = SCREENBLUR_LOOP;
    m_fBlur = 0.0f;
  }
}

// The step is speed times frame time: at speed 5 and a frame time of 0.02 the strength moves by
// 0.1, so a full rise takes about ten frames.
bool VScreenBlur::AdvanceStrength(float dt) {
  dt = VEffectFrameTime(dt);
  switch (m_eAniType) {
    case SCREENBLUR_STOP:
      m_fBlur = 0.0f;
      Disable();
      return false;
    case SCREENBLUR_ADDBLUR:
      m_fBlur += m_fSpeed * dt;
      // The full blur is held, and still drawn, until the type changes.
      if (m_fBlur > 1.0f) m_fBlur = 1.0f;
      return true;
    case SCREENBLUR_MINUSBLUR:
      m_fBlur -= m_fSpeed * dt;
      // A strength of exactly 0 is still drawn. Below 0 this frame is skipped, and the next call,
      // now in the stop case, sets the strength to 0 and disables the contexts.
      if (m_fBlur < 0.0f) {
        m_eAniType = SCREENBLUR_STOP;
        return false;
      }
      return true;
    case SCREENBLUR_LOOP:
      m_fBlur += m_fSpeed * dt;
      // A jump back, not a fall: 0.95 plus 0.1 passes 1 and becomes 0, and the excess is dropped.
      if (m_fBlur > 1.0f) m_fBlur = 0.0f;
      return true;
    default: return true;
  }
}

// Binds the textures before it looks for the constant buffer, so a failure there has to release
// them again. A null result means that nothing is bound and the caller must not draw.
VCompiledShaderPass* VScreenBlur::BeginPass(int technique, VTextureObject* tex0, VTextureObject* tex1) {
  VCompiledShaderPass* pass = m_spTechniques[technique] ? m_spTechniques[technique]->GetShader(0) : nullptr;
  if (!pass) return nullptr;
  pass->SetSamplerTexture(0, tex0);
  if (tex1) pass->SetSamplerTexture(1, tex1);
  if (pass->GetConstantBuffer(1)) return pass;
  pass->ReleaseSamplerTextures();
  return nullptr;
}

void VScreenBlur::Execute() {
  IVRendererNode* node = GetOwner();
  // The strength is asked for last, so the animation stands still while the effect is not
  // initialised or has no node.
  if (!m_bIsInitialized || !node || !AdvanceStrength(GetFrameTime())) return;
  VTextureObject* scene = node->GetRendererNodeTexture(0);
  VisScreenQuadVertex_t* quad = node->GetScreenQuad();
  const float W = (float)m_iWidth, H = (float)m_iHeight;

  // 1. Down-sample into the quarter-size texture, with the quad shrunk to that size.
  ActivateContext(m_spTargetContext);
  VCompiledShaderPass* pass = BeginPass(0, scene, nullptr);
  // Returning here is possible because the quad has not been changed yet.
  if (!pass) return;
  float down[16 * 4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Offsets of -1.5, -0.5, 0.5 and 1.5 scene pixels place the samples evenly around the centre
      // of the 4x4 block that one small pixel covers. At a width of 1200 the first is -0.00125.
      down[(r * 4 + c) * 4 + 0] = ((float)c - 1.5f) / W;
      down[(r * 4 + c) * 4 + 1] = ((float)r - 1.5f) / H;
    }
  VShaderConstantHelper::SetNamedConstant(pass->GetConstantBuffer(1), "g_vDown4x4SampleFilter", down, 16 * 4);
  // The quad belongs to the node and is shared. Vertex 5 is the corner away from the origin, so
  // its x and y are enough to restore the five vertices changed below.
  const float savedX = quad[5].x, savedY = quad[5].y;
  int qw = 0, qh = 0;
  m_spTargetContext->GetSize(qw, qh);
  quad[2].x = quad[3].x = quad[5].x = (float)qw;
  quad[1].y = quad[4].y = quad[5].y = (float)qh;
  DrawScreenQuad(*pass, scene);

  // 2. and 3. The Gaussian blurs at quarter size.
  float gauss[13 * 4];
  const float w = (float)(m_iWidth / 4), h = (float)(m_iHeight / 4);
  for (int k = 0; k < 13; ++k) {
    // One table serves both blurs, with a horizontal step in the first component and a vertical
    // one in the second. Entry 6 is the centre with offset 0; at w = 320 entry 0 is -6 / 320 =
    // -0.01875.
    gauss[k * 4 + 0] = (float)(k - 6) / w;
    gauss[k * 4 + 1] = (float)(k - 6) / h;
    gauss[k * 4 + 2] = kGaussWeights[k];
    gauss[k * 4 + 3] = 1.0f;
  }
  bool drawn = true;
  for (int i = 0; i < 2 && drawn; ++i) {
    ActivateContext(m_spContexts[i]);
    pass = BeginPass(1 + i, m_spScratch[i], nullptr);
    // A failure leaves the loop instead of the method, since the quad must still be restored.
    drawn = pass != nullptr;
    if (!drawn) break;
    VShaderConstantHelper::SetNamedConstant(pass->GetConstantBuffer(1), "g_vGaussFilter", gauss, 13 * 4);
    DrawScreenQuad(*pass, m_spScratch[i]);
  }

  // 4. The blend with the scene at full size: the quad gets its corner back first, also
  // when a pass above could not draw, so that later users of the quad see it unchanged.
  quad[2].x = quad[3].x = quad[5].x = savedX;
  quad[1].y = quad[4].y = quad[5].y = savedY;
  if (!drawn) return;
  ActivateContext(m_spContexts[2]);
  pass = BeginPass(3, scene, m_spScratch[2]);
  if (!pass) return;
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  VShaderConstantHelper::SetNamedConstant(buffer, "fBlurIntensity", &m_fBlur, 1);
  VShaderConstantHelper::SetNamedConstant(buffer, "vBlurColor", m_fTint, 3);
  const float centre[4] = {0.5f, 0.5f, 0.0f, 0.3f};
  VShaderConstantHelper::SetNamedConstant(buffer, "vCharacterPos", centre, 4);
  pass->SetModified();
  DrawScreenQuad(*pass, scene);
}

void VScreenBlur::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_fStartBlur << m_fSpeed;
    WriteRendererNode(ar);
    return;
  }
  // Read into locals in the order of writing, so that a refused archive leaves the object
  // unchanged.
  float start = 0, speed = 0;
  IVRendererNode* node = nullptr;
  ar >> start >> speed >> node;
  if (!ArchiveCanBeTaken(ar, "VScreenBlur", {start, speed}, node)) return;
  m_fStartBlur = start;
  m_fSpeed = speed;
  // The node has to be joined before initialising, because _CreateContext works on the owner.
  TakeRendererNode(node, true);
  InitializePostProcessor();
  m_eAniType = SCREENBLUR_STOP;
  m_fBlur = 0.0f;
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetScreenBlur(this);
}
