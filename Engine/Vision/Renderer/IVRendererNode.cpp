/*
 * Keeps a renderer node's view, render targets and screen quad together, and tracks which nodes
 * exist. The constructor enters the node in a shared set and the destructor takes it out, which
 * lets IsLiveNode judge a pointer without following it. InitializeRenderer builds the reference
 * context and textures at the current video size. View settings are stored in the node and passed
 * on to the context once there is one, and loading from an archive sets the view before it
 * initializes.
 */
#include "Vision/Renderer/IVRendererNode.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "Base/VExitSafeStatic.h"

#include "Vision/IVObjectComponent.h"

#include "Vision/Renderer/VVideo.h"

V_IMPLEMENT_DYNAMIC(IVRendererNode, VisTypedEngineObject_cl, nullptr)

namespace {
// Nodes that static objects still hold at process exit leave the set as they go: it stays
// while it lists one.
VExitSafeStatic<std::unordered_set<const IVRendererNode*>> g_LiveNodes([](const std::unordered_set<const IVRendererNode*>& s) {
  return s.empty();
});
}  // namespace

bool IVRendererNode::IsLiveNode(const IVRendererNode* node) {
  // The set may already be gone during process exit; Get then gives null and no node counts as
  // live.
  const auto* nodes = g_LiveNodes.Get();
  return node && nodes && nodes->count(node) != 0;
}

void IVRendererNode::GetLiveNodes(std::vector<IVRendererNode*>& out) {
  out.clear();
  if (const auto* nodes = g_LiveNodes.Get())
    for (const IVRendererNode* n : *nodes) out.push_back(const_cast<IVRendererNode*>(n));
}

void IVRenderContextContainer::AddContext(VisRenderContext_cl* c) {
  if (!c) return;
  // A context is held at most once, which is why RemoveContext can stop at its first match.
  for (auto& e : m_Contexts)
    if (e == c) return;
  m_Contexts.push_back(c);
}

bool IVRenderContextContainer::RemoveContext(VisRenderContext_cl* c) {
  for (size_t i = 0; i < m_Contexts.size(); ++i)
    if (m_Contexts[i] == c) {
      m_Contexts.erase(m_Contexts.begin() + (long)i);
      return true;
    }
  return false;
}

IVRendererNode::IVRendererNode() {
  if (auto* nodes = g_LiveNodes.Get()) nodes->insert(this);
  // The quad has no initializer of its own, so this gives it defined vertices before the video
  // size is known.
  SetScreenQuadSize(0, 0);
}

void IVRendererNode::SetScreenQuadSize(int width, int height) {
  const float w = (float)width, h = (float)height;
  // For 640 by 480 the triangles are (0,0) (0,480) (640,0) and (640,0) (0,480) (640,480), with
  // texture coordinates running from 0 to 1.
  const VisScreenQuadVertex_t quad[6] = {{0, 0, 0, 0}, {0, h, 0, 1}, {w, 0, 1, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, h, 1, 1}};
  std::copy(quad, quad + 6, m_ScreenQuad);
}

IVRendererNode::~IVRendererNode() {
  // The node leaves the set before its components are removed, so a component that asks IsLiveNode
  // during the removal is told the node is no longer alive.
  if (auto* nodes = g_LiveNodes.Get()) nodes->erase(this);
  RemoveAllComponentsAtEnd();
}

void IVRendererNode::InitializeRenderer() {
  if (m_bInitialized) return;
  const VVideoConfig* cfg = VVideo::GetInstance().GetCurrentConfig();
  // A context that was set from outside, or kept from an earlier initialization, retains its
  // camera, field of view and clip planes; only its size and targets are renewed below.
  if (!m_spReferenceContext) {
    m_spReferenceContext = new VisRenderContext_cl(true);
    m_spReferenceContext->SetName("ReferenceContext");
    m_spReferenceContext->SetCamera(new VisContextCamera_cl());
    m_spReferenceContext->SetFOV(m_fFovX, m_fFovY);
    m_spReferenceContext->SetClipPlanes(m_fNearClip, m_fFarClip);
  }
  m_spReferenceContext->SetSize(cfg->m_iXRes, cfg->m_iYRes);
  static const char* kNames[4] = {"SceneColor", "Normals", "Specular", "Depth"};
  for (int i = 0; i < 4; ++i) m_spTextures[i] = new VTextureObject(kNames[i], cfg->m_iXRes, cfg->m_iYRes, i == 3 ? 17 : 2);
  m_spFinalColorTarget = new VTextureObject("FinalColorTarget", cfg->m_iXRes, cfg->m_iYRes, 2);
  // The textures were just created anew, so even a reused context must be pointed at them or it
  // would keep the previous targets.
  m_spReferenceContext->SetRenderTarget(0, m_spTextures[0]);
  m_spReferenceContext->SetDepthStencilTarget(m_spTextures[3]);
  SetScreenQuadSize(cfg->m_iXRes, cfg->m_iYRes);
  m_bInitialized = true;
}

void IVRendererNode::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    float fx, fy, n, f;
    // The getters ask the reference context first, so what is saved is the view in effect and not
    // merely the node's own copy.
    GetFinalFOV(fx, fy);
    GetClipPlanes(n, f);
    ar << (uint8_t)1 << fx << fy << n << f;
    return;
  }
  uint8_t version = 0;
  float fx = 0, fy = 0, n = 0, f = 0;
  ar >> version >> fx >> fy >> n >> f;
  // After a failed read the values are unreliable, so the node is left unchanged and
  // uninitialized.
  if (ar.IsInErrorState()) return;
  if (version != 1) {
    ar.SetErrorState("renderer node of an unknown version");
    return;
  }
  // A view that is not a set of numbers is not taken.
  if (std::isfinite(fx) && std::isfinite(fy)) SetFinalFOV(fx, fy);
  // Each pair is taken or refused as a whole: a NaN near plane also discards the far plane, and
  // the node keeps its previous pair.
  if (std::isfinite(n) && std::isfinite(f)) SetClipPlanes(n, f);
  InitializeRenderer();
}

VArchive& operator>>(VArchive& ar, IVRendererNode*& pNode) {
  pNode = static_cast<IVRendererNode*>(ar.ReadObject(V_RUNTIME_CLASS(IVRendererNode)));
  return ar;
}

// Only the flag is cleared; context and textures stay until InitializeRenderer runs again and
// replaces the textures at the video size of that moment.
void IVRendererNode::DeInitializeRenderer() { m_bInitialized = false; }

VTextureObject* IVRendererNode::GetRendererNodeTexture(int index) const {
  return (index >= 0 && index < 4) ? m_spTextures[index].GetPtr() : nullptr;
}

bool IVRendererNode::HasComponent(const IVObjectComponent* c) const {
  for (const auto& e : Components())
    if (e.GetPtr() == c) return true;
  return false;
}

void IVRendererNode::SetFinalFOV(float fovX, float fovY) {
  // The node's copy is kept up to date even while a context exists, because InitializeRenderer
  // uses it for any context it creates.
  m_fFovX = fovX;
  m_fFovY = fovY;
  if (m_spReferenceContext) m_spReferenceContext->SetFOV(fovX, fovY);
}

void IVRendererNode::GetFinalFOV(float& fovX, float& fovY) const {
  if (m_spReferenceContext) {
    m_spReferenceContext->GetFinalFOV(fovX, fovY);
    return;
  }
  fovX = m_fFovX;
  fovY = m_fFovY;
}

void IVRendererNode::SetClipPlanes(float nearClip, float farClip) {
  m_fNearClip = nearClip;
  m_fFarClip = farClip;
  if (m_spReferenceContext) m_spReferenceContext->SetClipPlanes(nearClip, farClip);
}

void IVRendererNode::GetClipPlanes(float& nearClip, float& farClip) const {
  if (m_spReferenceContext) {
    m_spReferenceContext->GetClipPlanes(nearClip, farClip);
    return;
  }
  nearClip = m_fNearClip;
  farClip = m_fFarClip;
}
