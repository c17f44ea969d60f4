/*
 * Builds and removes the two render contexts of the movement effect. The pre-pass context renders
 * into an off-screen texture of the reference context's size; the target context renders into the
 * node's final colour target through a loop that is given this object. InitializePostProcessor
 * creates the contexts, then loads the library, then creates the technique, and raises the
 * initialised flag last. Outside the editor it leaves the component inactive on every path, so
 * activation is a separate step. Enable and Disable only toggle the rendering of contexts that
 * already exist.
 */
#include "Renderer/VMovementPostProcess.h"

#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/VMovementManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VMovementPostProcess, VPostProcessingBaseComponent, nullptr)

VMovementPostProcess::VMovementPostProcess(VMovementManager* manager, IVRendererNode* node) : VPostProcessingBaseComponent(node), m_pManager(manager) {
  m_fPriority = 10002040.0f;
  m_bIsInitialized = false;
}

// The contexts have to leave the node's container before the members that hold them are destroyed.
VMovementPostProcess::~VMovementPostProcess() { DeInitializePostProcessor(); }

// Without an owner, the first initialised forward rendering node is adopted as owner, which
// DeInitializePostProcessor later relies on to reach the container. Returns false, with no context
// created, when no such node or no reference context exists.
bool VMovementPostProcess::_CreateContext() {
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
  m_spPrePassContext->SetName("VPostProcessMovementRenderLoopContext");
  m_spPrePassContext->SetRenderFlags(0);
  m_spPrePassContext->SetCamera(ref->GetCamera());
  // The pre-pass shares the scene's depth-stencil target, so its geometry can be tested against
  // depth already written. The colour texture below takes the reference size to match it.
  m_spPrePassContext->SetDepthStencilTarget(ref->GetDepthStencilTarget());
  m_spPrePassContext->SetFOV(fx, fy);
  m_spPrePassContext->SetClipPlanes(n, f);
  // This lies 2040 below m_fPriority (10002040), since the pre-pass has to fill the texture before
  // the composite context runs.
  m_spPrePassContext->SetPriority(10000000.0f);
  node->GetContextContainer()->AddContext(m_spPrePassContext);
  VisRenderableTextureConfig_t cfg;
  cfg.m_iType = 2;
  cfg.m_iWidth = m_iRefWidth;
  cfg.m_iHeight = m_iRefHeight;
  cfg.m_iFormat = 17;
  m_spPrePassTexture = Vision::TextureManager.CreateRenderableTexture("MovementTexture", cfg);
  if (m_spPrePassTexture) m_spPrePassTexture->AddResourceFlag(0x200);
  m_spPrePassContext->SetRenderTarget(0, m_spPrePassTexture);
  m_spPrePassContext->SetUserData(this);

  m_spTargetContext = new VisRenderContext_cl(false);
  m_spTargetContext->SetRenderFlags(0);
  m_spTargetContext->SetRenderTarget(0, node->GetFinalColorTarget());
  m_spTargetContext->SetName("VPostProcessMovementContext");
  m_spTargetContext->SetCamera(ref->GetCamera());
  node->GetContextContainer()->AddContext(m_spTargetContext);
  m_spTargetContext->SetRenderLoop(new PostProcessRenderLoop_cl(this));
  // This context's loop only calls back into the post-processor and draws no scene objects, so it
  // needs no visibility collector.
  m_spTargetContext->SetVisibilityCollector(nullptr, true);
  m_spTargetContext->SetPriority(m_fPriority + 0.001f);
  CDebugLog::GetInstance()->ShowLog(2, "'_CreateContext' function of class 'VMovementPostProcess' has been called.");
  return true;
}

// Does nothing in the editor. A call on an initialised component builds nothing again but still
// deactivates it.
void VMovementPostProcess::InitializePostProcessor() {
  if (Vision::Editor.IsInEditor()) return;
  if (m_bIsInitialized) {
    SetActive(false);
    return;
  }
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
  m_spTechnique = Vision::Shaders.CreateTechnique("PostProcessMovementEffect", nullptr, &techCfg, 0, lib);
  // Without a technique the flag stays down, so the component does not count as initialised.
  if (m_spTechnique) m_bIsInitialized = true;
  SetActive(false);
}

// Does not look at the initialised flag, so contexts left by an initialisation that stopped
// halfway are removed too. A second call finds both pointers null and skips them.
void VMovementPostProcess::DeInitializePostProcessor() {
  m_spTechnique = nullptr;
  m_spPrePassTexture = nullptr;
  IVRendererNode* node = GetOwner();
  // The loop runs over the addresses of the members, so that clearing *c releases the member
  // itself and not a copy.
  for (VisRenderContextPtr* c : {&m_spPrePassContext, &m_spTargetContext}) {
    if (!*c) continue;
    (*c)->SetRenderTarget(0, nullptr);
    (*c)->SetDepthStencilTarget(nullptr);
    (*c)->SetRenderLoop(nullptr);
    // The container needs the pointer to find the context, so this comes before the member is
    // cleared. The owner may be null.
    if (node) node->GetContextContainer()->RemoveContext(*c);
    *c = nullptr;
  }
  m_bIsInitialized = false;
}

// Changes only contexts that exist and are switched off, so a call before initialisation has no
// effect.
void VMovementPostProcess::Enable() {
  if (m_spPrePassContext && !m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(true);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
}

void VMovementPostProcess::Disable() {
  if (m_spPrePassContext && m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(false);
  if (m_spTargetContext && m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(false);
}

void VMovementPostProcess::Execute() {
  // Nothing to composite without records.
  if (!m_pManager || m_pManager->GetRecordCount() == 0) return;
}
