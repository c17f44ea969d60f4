#include "Components/DecalParticle/DecalParticlePostProcess.h"

#include <cmath>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Components/DecalParticle/DecalParticleRenderLoop.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(DecalParticlePostProcess, VPostProcessFrameBase, 0, &g_DawnReaverGameModule)

// The post-processing base has no editor properties of its own in this engine.
START_VAR_TABLE(DecalParticlePostProcess, VTypedObject, "DecalParticle", 0, "DecalParticle postprocessing")
  DEFINE_VAR_VECTOR_FLOAT(DecalParticlePostProcess, TextureSize, "Width and height of the decal texture in pixels", "1024,1024,0", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(DecalParticlePostProcess, DecalParticleArea, "Width and depth of the world area the decal texture covers", "10000,10000,0", 0, 0)
END_VAR_TABLE

namespace {
const char* const kRegisterNames[DecalParticlePostProcess::REG_COUNT] = {"UpperLeftCorner", "RightDir", "DownDir", "InvScreenSize",
                                                                         "TextureAndWorldSize"};

// Register of a named constant of the buffer; -1 when it is missing or not exported.
int LookUpRegister(VShaderConstantBuffer* buffer, const char* name) {
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(name) : nullptr;
  return VShaderConstantHelper::ShaderConstantIsExported(e) ? e->m_iRegisterIndex : -1;
}

// Writes one register of the buffer; false when the register is missing.
bool SetRegister(VShaderConstantBuffer* buffer, int reg, const hkvVec4& v) {
  if (!buffer || reg < 0) return false;
  const float values[4] = {v.x, v.y, v.z, v.w};
  return VShaderConstantHelper::WriteRegisters(buffer, buffer->m_iFirstRegister + reg, values, 4, 1);
}

// A texture edge from a property value; 0 when it is not a whole number of pixels in 1..MAX_TEXTURE_SIZE.
int TextureEdge(float f) {
  if (!(f >= 1.0f && f <= (float)DecalParticlePostProcess::MAX_TEXTURE_SIZE) || f != std::floor(f)) return 0;
  return (int)f;
}

float InverseOrZero(float f) { return std::isfinite(f) && f > 0.0f ? 1.0f / f : 0.0f; }
}  // namespace

DecalParticlePostProcess::DecalParticlePostProcess(IVRendererNode* node) : VPostProcessFrameBase(node, 9999999.0f) {
  if (node) InitializePostProcessor();
}

DecalParticlePostProcess::~DecalParticlePostProcess() {
  DeInitializePostProcessor();
  ReleaseAll();
}

DecalParticleRenderLoop* DecalParticlePostProcess::GetDecalRenderLoop() const {
  return m_spDecalContext ? static_cast<DecalParticleRenderLoop*>(m_spDecalContext->GetRenderLoop()) : nullptr;
}

hkvVec4 DecalParticlePostProcess::GetAreaFactors() const {
  return hkvVec4(2.0f * InverseOrZero(DecalParticleArea.x), 2.0f * InverseOrZero(DecalParticleArea.y), 0.0f, 0.0f);
}

void DecalParticlePostProcess::InitializePostProcessor() {
  if (m_bIsInitialized || !IsActive() || !GetOwner()) return;
  // The technique's making calls out: the post-process lives until the attempt is over,
  // also when the host takes it off its node there (the node's reference may be the last).
  VCallOutScope<DecalParticlePostProcess> scope(this);
  VPostProcessFrameBase::InitializePostProcessor();
  // Nothing of a failed attempt stays on the node.
  if (!m_bIsInitialized) ReleaseAll();
}

bool DecalParticlePostProcess::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  ReleaseAll();
  VisRenderContext_cl* context = CreatePassContext(ref, node->GetFinalColorTarget(), 0.0f);
  int w, h;
  ref->GetSize(w, h);
  context->SetSize(w, h);
  SetUpTargetContext(context, "DecalParticlePostProcess");
  m_spNodeTextures[0] = node->GetRendererNodeTexture(0);
  m_spNodeTextures[1] = node->GetRendererNodeTexture(3);
  return true;
}

bool DecalParticlePostProcess::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTargetContext->GetSize(m_iScreenWidth, m_iScreenHeight);
  {
    // The technique's making calls out (a pass class's set-up, the warning of an unknown
    // pass class): the host may take this post-process off its node there (the node's
    // components with it), or let the node go. The making ends then: what it made goes
    // off the node it kept (_DestroyContext), while that node lives.
    VCallOutScope<DecalParticlePostProcess> scope(this);
    m_spTechnique = CreateTechnique("DecalParticleToScene", lib);
    if (scope.IsTakenAway()) return false;
  }
  if (!m_spTechnique) return false;
  VCompiledShaderPass* pass = m_spTechnique->GetShader(0);
  VShaderConstantBuffer* buffer = pass ? pass->GetConstantBuffer(1) : nullptr;
  for (int r = 0; r < REG_COUNT; ++r) m_iRegisters[r] = LookUpRegister(buffer, kRegisterNames[r]);

  const int width = TextureEdge(TextureSize.x), height = TextureEdge(TextureSize.y);
  if (!width || !height) {
    Vision::Error.Warning("DecalParticlePostProcess: texture size %g x %g is not a size of 1 to %d pixels.", TextureSize.x, TextureSize.y,
                          MAX_TEXTURE_SIZE);
    return false;
  }
  m_spParticleTexture = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(width, height, 2, 0, 0, false, 0, 0, nullptr);
  if (!m_spParticleTexture) return false;
  m_spParticleTexture->SetFilename("m_spParticleTexture");

  VisRenderContext_cl* ref = GetOwner()->GetReferenceContext();
  m_spDecalContext = new VisRenderContext_cl(false);
  m_spDecalContext->SetFOV(60.0f, 60.0f);
  m_spDecalContext->SetSize(width, height);
  m_spDecalContext->SetClipPlanes(0.1f, 2000.0f);
  m_spDecalContext->SetCamera(ref->GetCamera());
  m_spDecalContext->SetVisibilityCollector(ref->GetVisibilityCollector(), false);
  m_spDecalContext->SetRenderTarget(0, m_spParticleTexture);
  m_spDecalContext->SetName("m_spParticleTexture:Aux");
  m_spDecalContext->SetUserData(this);
  m_spDecalContext->SetRenderLoop(new DecalParticleRenderLoop());
  return true;
}

void DecalParticlePostProcess::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  ReleaseAll();
  m_bIsInitialized = false;
}

void DecalParticlePostProcess::ReleaseAll() {
  m_spParticleTexture = nullptr;
  if (m_spDecalContext) {
    // Whoever still holds the context gets neither the texture nor a loop.
    m_spDecalContext->SetRenderTarget(0, nullptr);
    m_spDecalContext->SetRenderLoop(nullptr);
    m_spDecalContext->SetVisibilityCollector(nullptr, true);
    m_spDecalContext = nullptr;
  }
  m_spTechnique = nullptr;
  m_spSecondTechnique = nullptr;
  for (int& r : m_iRegisters) r = -1;
  for (VTextureObjectPtr& t : m_spNodeTextures) t = nullptr;
  RemoveRenderContext(m_spTargetContext);
}

void DecalParticlePostProcess::SetActive(bool bActive) {
  VPostProcessFrameBase::SetActive(bActive);
  if (bActive)
    InitializePostProcessor();
  else
    DeInitializePostProcessor();
}

void DecalParticlePostProcess::SetOwner(VisTypedEngineObject_cl* pOwner) {
  if (!pOwner) DeInitializePostProcessor();  // while the node is still known
  VPostProcessFrameBase::SetOwner(pOwner);
  if (pOwner) InitializePostProcessor();
}

void DecalParticlePostProcess::Execute() {
  IVRendererNode* node = GetOwner();
  if (!m_bIsInitialized || !IsActive() || !node) return;

  // The decal groups into the decal texture.
  m_spDecalContext->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  if (DecalParticleRenderLoop* loop = GetDecalRenderLoop()) {
    loop->SetAreaFactors(GetAreaFactors());
    loop->OnDoRenderLoop(nullptr);
  }

  // The decal texture over the scene.
  m_spTargetContext->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  VCompiledShaderPass* pass = m_spTechnique->GetShader(0);
  if (!pass) return;
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  bool modified = SetRegister(buffer, m_iRegisters[REG_TEXTURE_AND_WORLD_SIZE],
                              hkvVec4((float)m_spParticleTexture->GetTextureWidth(), (float)m_spParticleTexture->GetTextureHeight(),
                                      DecalParticleArea.x, DecalParticleArea.y));
  hkvVec3 ul, ur, ll, lr;
  if (Vision::Renderer.GetViewCornerVectors(ul, ur, ll, lr)) {
    if (VisContextCamera_cl* camera = m_spTargetContext->GetCamera()) {
      ul = camera->TransformToWorldSpace(ul);
      ur = camera->TransformToWorldSpace(ur);
      ll = camera->TransformToWorldSpace(ll);
    }
    const hkvVec3 right = ur - ul, down = ll - ul;
    modified |= SetRegister(buffer, m_iRegisters[REG_UPPER_LEFT_CORNER], hkvVec4(ul.x, ul.y, ul.z, 1.0f));
    modified |= SetRegister(buffer, m_iRegisters[REG_RIGHT_DIR], hkvVec4(right.x, right.y, right.z, 0.0f));
    modified |= SetRegister(buffer, m_iRegisters[REG_DOWN_DIR], hkvVec4(down.x, down.y, down.z, 0.0f));
  }
  modified |= SetRegister(buffer, m_iRegisters[REG_INV_SCREEN_SIZE],
                          hkvVec4(InverseOrZero((float)m_iScreenWidth), InverseOrZero((float)m_iScreenHeight), 0.0f, 0.0f));
  if (modified) pass->SetModified();
  for (int i = 0; i < pass->GetSamplerCount() && i < 2; ++i) pass->SetSamplerTexture(i, m_spNodeTextures[i]);

  IVRender2DInterface* r2d = Vision::RenderLoopHelper.BeginOverlayRendering();
  r2d->Draw2DBufferWithShader(6, node->GetScreenQuad(), m_spParticleTexture, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  pass->ReleaseSamplerTextures();
}

void DecalParticlePostProcess::Serialize(VArchive& ar) {
  if (ar.IsLoading()) {
    ar >> TextureSize;
    ar >> DecalParticleArea;
  } else {
    ar << TextureSize;
    ar << DecalParticleArea;
  }
}
