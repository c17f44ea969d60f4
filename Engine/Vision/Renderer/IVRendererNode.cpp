#include "Vision/Renderer/IVRendererNode.h"

#include <algorithm>

#include "Vision/Renderer/VVideo.h"

V_IMPLEMENT_DYNAMIC(IVRendererNodeComponent, VTypedObject, nullptr)
V_IMPLEMENT_DYNAMIC(IVRendererNode, VTypedObject, nullptr)

void IVRenderContextContainer::AddContext(VisRenderContext_cl* c) {
  if (!c) return;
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
  static const VisScreenQuadVertex_t quad[6] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
  std::copy(quad, quad + 6, m_ScreenQuad);
}

IVRendererNode::~IVRendererNode() {
  for (auto& c : m_Components) c->OnDetached(this);
}

void IVRendererNode::InitializeRenderer() {
  if (m_bInitialized) return;
  const VVideoConfig* cfg = VVideo::GetInstance().GetCurrentConfig();
  if (!m_spReferenceContext) {
    m_spReferenceContext = new VisRenderContext_cl(true);
    m_spReferenceContext->SetName("ReferenceContext");
    m_spReferenceContext->SetCamera(new VisContextCamera_cl());
  }
  m_spReferenceContext->SetSize(cfg->m_iXRes, cfg->m_iYRes);
  static const char* kNames[4] = {"SceneColor", "Normals", "Specular", "Depth"};
  for (int i = 0; i < 4; ++i) m_spTextures[i] = new VTextureObject(kNames[i], cfg->m_iXRes, cfg->m_iYRes, i == 3 ? 17 : 2);
  m_spFinalColorTarget = new VTextureObject("FinalColorTarget", cfg->m_iXRes, cfg->m_iYRes, 2);
  m_spReferenceContext->SetRenderTarget(0, m_spTextures[0]);
  m_bInitialized = true;
}

void IVRendererNode::DeInitializeRenderer() { m_bInitialized = false; }

VTextureObject* IVRendererNode::GetRendererNodeTexture(int index) const {
  return (index >= 0 && index < 4) ? m_spTextures[index].GetPtr() : nullptr;
}

void IVRendererNode::AddComponent(IVRendererNodeComponent* c) {
  if (!c || HasComponent(c)) return;
  m_Components.push_back(c);
  c->OnAttached(this);
}

bool IVRendererNode::RemoveComponent(IVRendererNodeComponent* c) {
  for (size_t i = 0; i < m_Components.size(); ++i)
    if (m_Components[i] == c) {
      IVRendererNodeComponentPtr keep = c;
      m_Components.erase(m_Components.begin() + (long)i);
      c->OnDetached(this);
      return true;
    }
  return false;
}

bool IVRendererNode::HasComponent(const IVRendererNodeComponent* c) const {
  for (const auto& e : m_Components)
    if (e.GetPtr() == c) return true;
  return false;
}
