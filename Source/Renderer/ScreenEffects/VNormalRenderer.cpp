/*
 * Sets up a second render context beside the reference context, sharing its camera and visibility
 * collector but drawing into two textures of its own. Initialize builds the context and hooks in;
 * from then on the render hook keeps the depth target in step, while the render loop reads both
 * contexts back through this object. DeInitialize reverses this and also drops the reference
 * context, so a later Initialize does nothing: an instance serves for one run.
 */
#include "Renderer/ScreenEffects/VNormalRenderer.h"

#include "Renderer/ScreenEffects/VNormalRenderLoop_cl.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"

VNormalRenderer::VNormalRenderer(int iScaleMode, IVRendererNode* pNode, VisRenderContext_cl* pReferenceContext)
    : m_iScaleMode(iScaleMode), m_pNode(pNode), m_spReferenceContext(pReferenceContext) {}

VNormalRenderer::~VNormalRenderer() { DeInitialize(); }

int VNormalRenderer::ScaledSize(int iSize, int iScaleMode) {
  switch (iScaleMode) {
    // Whole-number division rounds down: 1281 halves to 640, and a size of 3 quarters to 0.
    case SCALE_HALF: return iSize / 2;
    case SCALE_QUARTER: return iSize / 4;
    default: return iSize;  // mode 0, and any mode outside 0-2: the full size
  }
}

VNormalRenderLoop_cl* VNormalRenderer::GetRenderLoop() const {
  // The cast relies on Initialize, which gives the context a loop of exactly this class.
  return m_spContext ? static_cast<VNormalRenderLoop_cl*>(m_spContext->GetRenderLoop()) : nullptr;
}

void VNormalRenderer::Initialize() {
  VisRenderContext_cl* ref = m_spReferenceContext;
  if (m_bInitialized || !ref || !IVRendererNode::IsLiveNode(m_pNode)) return;
  m_spContext = new VisRenderContext_cl(false);
  m_spContext->SetName("NormalRenderContext");
  m_spContext->SetRenderFlags(0x180606);
  m_spContext->SetRenderLoop(new VNormalRenderLoop_cl(this));
  m_spContext->SetCamera(ref->GetCamera());
  m_spContext->SetVisibilityCollector(ref->GetVisibilityCollector(), false);
  int x, y, w, h;
  ref->GetViewport(x, y, w, h);
  // Only the extent is scaled; the origin x, y is taken over unchanged.
  m_spContext->SetViewport(x, y, ScaledSize(w, m_iScaleMode), ScaledSize(h, m_iScaleMode));
  float fx, fy, n, f;
  ref->GetFinalFOV(fx, fy);
  ref->GetClipPlanes(n, f);
  m_spContext->SetFOV(fx, fy);
  m_spContext->SetClipPlanes(n, f);
  m_spContext->SetPriority(9999999.0f);
  m_pNode->GetContextContainer()->AddContext(m_spContext);

  int rw, rh;
  ref->GetSize(rw, rh);
  VisRenderableTextureConfig_t cfg;
  cfg.m_iType = 2;
  // The textures follow the reference context's full size, which can differ from its viewport used
  // above.
  cfg.m_iWidth = ScaledSize(rw, m_iScaleMode);
  cfg.m_iHeight = ScaledSize(rh, m_iScaleMode);
  cfg.m_iFormat = 2;
  m_spNormalTexture = Vision::TextureManager.CreateRenderableTexture("EdgeNormalTexture", cfg);
  m_spNormalInfoTexture = Vision::TextureManager.CreateRenderableTexture("EdgeNormalInfoTexture", cfg);
  if (m_spNormalTexture) m_spNormalTexture->AddResourceFlag(0x200);
  if (m_spNormalInfoTexture) m_spNormalInfoTexture->AddResourceFlag(0x200);
  m_spContext->SetRenderTarget(0, m_spNormalTexture);
  m_spContext->SetRenderTarget(1, m_spNormalInfoTexture);
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
  m_bInitialized = true;
}

void VNormalRenderer::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData || pData->m_pSender != &Vision::Callbacks.OnRenderPassHook) return;
  if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst != VRH_PRE_POSTPROCESSORS) return;
  if (!m_spReferenceContext || !m_spContext) return;
  VTextureObject* depth = m_spReferenceContext->GetDepthStencilTarget();
  // The target compared with is held by a smart pointer, so its address cannot be reused by a new
  // texture and mistaken for the old one.
  if (depth == m_spDepthStencil.GetPtr()) return;
  m_spDepthStencil = depth;
  m_spContext->SetDepthStencilTarget(depth);
}

void VNormalRenderer::DeInitialize() {
  if (!m_bInitialized) return;
  m_bInitialized = false;
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
  if (m_spContext) {
    // The loop keeps a plain pointer to this object and may outlive it if the context is held
    // elsewhere. It must be detached while m_spContext still leads to it.
    if (VNormalRenderLoop_cl* loop = GetRenderLoop()) loop->Detach();
    // The node is not held and may have gone first, in which case its container must not be
    // touched.
    if (IVRendererNode::IsLiveNode(m_pNode)) m_pNode->GetContextContainer()->RemoveContext(m_spContext);
    m_spContext = nullptr;
  }
  m_spNormalTexture = nullptr;
  m_spNormalInfoTexture = nullptr;
  m_spReferenceContext = nullptr;
  m_spDepthStencil = nullptr;
}
