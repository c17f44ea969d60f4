/*
 * Sets up and runs the two render contexts of a per-entity effect. The pre-pass context, with its
 * own render loop, draws into a texture sized like the reference context; Execute then composites
 * that texture through the target context. Enable and Disable switch both contexts, driven by the
 * manager as records come and go. Manager and post-processor point at each other, and SetManager
 * keeps the two sides in step.
 */
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VEntityEffectPostProcessBase, VPostProcessFrameBase, nullptr)

VEntityEffectPostProcessBase::VEntityEffectPostProcessBase(const VEntityEffectPostProcessDesc_t& desc, VEntityEffectManagerBase* manager,
                                                           IVRendererNode* node)
    : VPostProcessFrameBase(node, desc.fPriority), m_Desc(desc) {
  SetManager(manager);
}

VEntityEffectPostProcessBase::~VEntityEffectPostProcessBase() {
  // The pre-pass context carries this object as its user data, so the contexts are removed before
  // the object goes.
  DeInitializePostProcessor();
  SetManager(nullptr);
}

// The old manager forgets this object before the new one remembers it, so a manager's list names
// just the post-processors pointing at it. The pre-pass loop is told as well, or it would go on
// using the old manager. A manager being destroyed passes null here, after moving its list aside
// so that the forgetting cannot disturb its walk.
void VEntityEffectPostProcessBase::SetManager(VEntityEffectManagerBase* pManager) {
  if (pManager == m_pManager) return;
  if (m_pManager) m_pManager->ForgetPostProcess(this);
  m_pManager = pManager;
  if (m_pManager) m_pManager->RememberPostProcess(this);
  if (m_pPrePassLoop) m_pPrePassLoop->SetManager(pManager);
}

bool VEntityEffectPostProcessBase::_CreateContext() {
  IVRendererNode* node = GetOwner();
  if (!node) {
    // Without an owner, the first initialised forward renderer is taken and kept as owner, so a
    // later attempt skips the search.
    for (int i = 0; i < V_MAX_RENDERER_NODES && !node; ++i) {
      IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
      if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) node = n;
    }
    if (!node) return false;
    SetOwner(node);
  }
  // A screen without size gives the effect nothing to draw into: it stays uninitialised.
  VisRenderContext_cl* ref = GetReferenceContextFor(1);
  if (!ref) return false;
  // Contexts of an earlier attempt that failed later on are not added a second time.
  RemoveRenderContext(m_spPrePassContext);
  RemoveRenderContext(m_spTargetContext);
  node->OnReferenceContextUsed(ref, 1, 0);
  float fx, fy, n, f;
  // The field of view, clip planes, size, camera and depth-stencil target all come from the
  // reference context, so the pre-pass lines up with the scene pixel for pixel.
  ref->GetFinalFOV(fx, fy);
  ref->GetClipPlanes(n, f);
  ref->GetSize(m_iRefWidth, m_iRefHeight);

  m_spPrePassContext = new VisRenderContext_cl(false);
  m_spPrePassContext->SetName(m_Desc.szPrePassContextName);
  m_spPrePassContext->SetRenderFlags(0);
  m_spPrePassContext->SetCamera(ref->GetCamera());
  IVisRenderLoop_cl* loop = _CreatePrePassRenderLoop(ref, m_spPrePassContext);
  // Null when the loop is of another class; SetManager then has no loop to pass a new manager on
  // to.
  m_pPrePassLoop = dynamic_cast<VEntityEffectRenderLoop*>(loop);
  m_spPrePassContext->SetDepthStencilTarget(ref->GetDepthStencilTarget());
  m_spPrePassContext->SetFOV(fx, fy);
  m_spPrePassContext->SetClipPlanes(n, f);
  if (loop) m_spPrePassContext->SetRenderLoop(loop);
  m_spPrePassContext->SetPriority(m_Desc.fPrePassPriority);
  node->GetContextContainer()->AddContext(m_spPrePassContext);
  VisRenderableTextureConfig_t cfg;
  cfg.m_iType = 2;
  cfg.m_iWidth = m_iRefWidth;
  cfg.m_iHeight = m_iRefHeight;
  cfg.m_iFormat = 17;
  // A multisampled pre-pass follows the forward renderer (modes 1..4 give 2..16 samples).
  if (m_Desc.bMultisampledPrePass) {
    if (auto* frs = vdynamic_cast<VForwardRenderingSystem>(node)) {
      const int mode = (int)frs->GetMultisampling();
      if (mode >= 1 && mode <= 4) {
        // Mode 3, for example, gives 1 << 3 = 8 samples; the texture is then resolved so the
        // composite can sample it. Other modes leave both fields at their defaults.
        cfg.m_iMultiSampling = 1 << mode;
        cfg.m_bResolve = true;
      }
    }
  }
  m_spPrePassTexture = Vision::TextureManager.CreateRenderableTexture(m_Desc.szPrePassTextureName, cfg);
  if (m_spPrePassTexture) m_spPrePassTexture->AddResourceFlag(0x200);
  m_spPrePassContext->SetRenderTarget(0, m_spPrePassTexture);
  m_spPrePassContext->SetUserData(this);

  VisRenderContext_cl* composite = new VisRenderContext_cl(false);
  composite->SetRenderFlags(0);
  composite->SetRenderTarget(0, _GetCompositeTarget(node));
  composite->SetCamera(ref->GetCamera());
  SetUpTargetContext(composite, m_Desc.szCompositeContextName);
  composite->SetPriority(m_fPriority + m_Desc.fCompositeOffset);
  if (m_Desc.szClassName) ShowCreateContextLog(m_Desc.szClassName);
  return true;
}

VTextureObject* VEntityEffectPostProcessBase::_GetCompositeTarget(IVRendererNode* node) { return node->GetFinalColorTarget(); }

void VEntityEffectPostProcessBase::InitializePostProcessor() {
  // A game-only effect stays uninitialised in the editor, and Execute then returns at once. Called
  // again once initialised, it is only made inactive and its contexts are not rebuilt.
  if (m_Desc.bGameOnly) {
    if (Vision::Editor.IsInEditor()) return;
    if (m_bIsInitialized) {
      SetActive(false);
      return;
    }
  }
  VPostProcessFrameBase::InitializePostProcessor();
}

bool VEntityEffectPostProcessBase::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique(m_Desc.szCompositeTechnique, lib);
  return m_spTechnique != nullptr;
}

void VEntityEffectPostProcessBase::_OnShaderLibraryMissing() { Vision::Error.FatalError("Could not find required shader library GameSystem.ShaderLib!"); }

// The manager switches the effect on when it has something to draw.
void VEntityEffectPostProcessBase::_OnInitialized() { SetActive(false); }

// Runs twice in a normal teardown, once from the manager's release and once from the destructor,
// so each step must stand being repeated. The raw loop pointer is cleared before the context that
// was given the loop is removed.
void VEntityEffectPostProcessBase::DeInitializePostProcessor() {
  m_spTechnique = nullptr;
  m_spPrePassTexture = nullptr;
  m_pPrePassLoop = nullptr;
  RemoveRenderContext(m_spPrePassContext);
  RemoveRenderContext(m_spTargetContext);
  m_bIsInitialized = false;
}

// Before initialisation there are no contexts, and at most the active state changes. Without
// bEnableSetsActive that state is left as it is.
void VEntityEffectPostProcessBase::Enable() {
  if (m_spPrePassContext && !m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(true);
  if (m_spTargetContext && !m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(true);
  if (m_Desc.bEnableSetsActive) SetActive(true);
}

void VEntityEffectPostProcessBase::Disable() {
  if (m_spPrePassContext && m_spPrePassContext->GetRenderingEnabled()) m_spPrePassContext->SetRenderingEnabled(false);
  if (m_spTargetContext && m_spTargetContext->GetRenderingEnabled()) m_spTargetContext->SetRenderingEnabled(false);
  if (m_Desc.bEnableSetsActive) SetActive(false);
}

void VEntityEffectPostProcessBase::Execute() {
  // The manager is null once it has let this post-processor go, though others may still hold and
  // run it.
  if (!m_pManager || !m_bIsInitialized) return;
  // Nothing to composite without records.
  if (!m_Desc.bCompositeAlways && m_pManager->GetRecordCount() == 0) return;
  IVRendererNode* node = GetOwner();
  VCompiledShaderPass* pass =
      VEntityEffectPass::BeginComposite(m_spTargetContext, m_spTechnique, node, m_spPrePassTexture, m_Desc.bCompositeDepthSampler);
  if (!pass) return;
  // BeginComposite has already bound the samplers, so giving up here has to release them;
  // otherwise DrawScreenQuad does it.
  if (!_SetCompositeConstants(*pass)) {
    pass->ReleaseSamplerTextures();
    return;
  }
  VEntityEffectPass::DrawScreenQuad(node, *pass);
}
