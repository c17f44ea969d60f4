#include "Renderer/VMotionBlurPostProcess.h"

#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/VMotionBlurManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VMotionBlurPostProcess, VPostProcessingBaseComponent, nullptr)

VMotionBlurPostProcess::VMotionBlurPostProcess(VMotionBlurManager* manager, IVRendererNode* node) : VPostProcessingBaseComponent(node), m_pManager(manager) {
  m_fPriority = 10000001.0f;
  m_bIsInitialized = false;
}

VMotionBlurPostProcess::~VMotionBlurPostProcess() { DeInitializePostProcessor(); }

bool VMotionBlurPostProcess::_CreateContext() {
  IVRendererNode* node = GetOwner();
  if (!node) {
    for (int i = 0; i < V_MAX_RENDERER_NODES && !node; ++i) {
      IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
      if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) node = n;
    }
    if (!node) return false;
    SetOwner(node);
  }
  VisRenderContext_cl* ref = node->GetReferenceContext();
  if (!ref) return false;
  node->OnReferenceContextUsed(ref, 1, 0);
  float fx, fy, n, f;
  ref->GetFinalFOV(fx, fy);
  ref->GetClipPlanes(n, f);
  ref->GetSize(m_iRefWidth, m_iRefHeight);

  m_spPrePassContext = new VisRenderContext_cl(false);
  m_spPrePassContext->SetName("VMotionBlurRenderLoopContext");
  m_spPrePassContext->SetRenderFlags(0);
  m_spPrePassContext->SetCamera(ref->GetCamera());
  m_spPrePassContext->SetDepthStencilTarget(ref->GetDepthStencilTarget());
  m_spPrePassContext->SetFOV(fx, fy);
  m_spPrePassContext->SetClipPlanes(n, f);
  m_spPrePassContext->SetPriority(10000001.0f);
  node->GetContextContainer()->AddContext(m_spPrePassContext);
  VisRenderableTextureConfig_t cfg;
  cfg.m_iType = 2;
  cfg.m_iWidth = m_iRefWidth;
  cfg.m_iHeight = m_iRefHeight;
  cfg.m_iFormat = 17;
  m_spPrePassTexture = Vision::TextureManager.CreateRenderableTexture("MotionBlurRenderTexture", cfg);
  if (m_spPrePassTexture) m_spPrePassTexture->AddResourceFlag(0x200);
  m_spPrePassContext->SetRenderTarget(0, m_spPrePassTexture);
  m_spPrePassContext->SetUserData(this);

  m_spTargetContext = new VisRenderContext_cl(false);
  m_spTargetContext->SetRenderFlags(0);
  m_spTargetContext->SetRenderTarget(0, node->GetFinalColorTarget());
  m_spTargetContext->SetName("VMotionBlurVelocityPostProcessContext");
  m_spTargetContext->SetCamera(ref->GetCamera());
  node->GetContextContainer()->AddContext(m_spTargetContext);
  m_spTargetContext->SetRenderLoop(new PostProcessRenderLoop_cl(this));
  m_spTargetContext->SetVisibilityCollector(nullptr, true);
  m_spTargetContext->SetPriority(m_fPriority + 0.0f);
  CDebugLog::GetInstance()->ShowLog(2, "'_CreateContext' function of class 'VMotionBlurPostProcess' has been called.");
  return true;
}

void VMotionBlurPostProcess::InitializePostProcessor() {
  if (m_bIsInitialized) return;
  if (!_CreateContext()) {
    SetActive(false);
    return;
  }
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\GameSystem.ShaderLib", 1);
  if (!lib) {
    Vision::Error.FatalError("Could not find required shader library GameSystem.ShaderLib!");
    SetActive(false);
    return;
  }
  VTechniqueConfig techCfg;
  m_spTechnique = Vision::Shaders.CreateTechnique("MotionBlurModulateEffect", nullptr, &techCfg, 0, lib);
  if (m_spTechnique) m_bIsInitialized = true;
  SetActive(false);
}

void VMotionBlurPostProcess::DeInitializePostProcessor() {
  m_spTechnique = nullptr;
  m_spPrePassTexture = nullptr;
  IVRendererNode* node = GetOwner();
  for (VisRenderContextPtr* c : {&m_spPrePassContext, &m_spTargetContext}) {
    if (!*c) continue;
    (*c)->SetRenderTarget(0, nullptr);
    (*c)->SetDepthStencilTarget(nullptr);
    (*c)->SetRenderLoop(nullptr);
    if (node) node->GetContextContainer()->RemoveContext(*c);
    *c = nullptr;
  }
  m_bIsInitialized = false;
}

void VMotionBlurPostProcess::Enable() {
  if (m_spPrePassContext && !m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(true);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
  SetActive(true);
}

void VMotionBlurPostProcess::Disable() {
  if (m_spPrePassContext && m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(false);
  if (m_spTargetContext && m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(false);
  SetActive(false);
}

void VMotionBlurPostProcess::Execute() {
  // Nothing to composite without records.
  if (!m_pManager || m_pManager->GetRecordCount() == 0) return;
}
