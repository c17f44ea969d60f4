// A forward renderer on renderer node 0 whose reference context is the engine's
// main render context, for tests of what is drawn; taken away again at the end.
#pragma once

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

class MainRenderer {
 public:
  MainRenderer() {
    m_spNode = new VForwardRenderingSystem();
    m_spNode->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, m_spNode);
    VisRenderContext_cl::SetMainRenderContext(m_spNode->GetReferenceContext());
  }
  ~MainRenderer() {
    VisRenderContext_cl::SetMainRenderContext(nullptr);
    Vision::Renderer.Reset();
  }
  MainRenderer(const MainRenderer&) = delete;
  MainRenderer& operator=(const MainRenderer&) = delete;
  VisRenderContext_cl* GetContext() const { return m_spNode->GetReferenceContext(); }

 private:
  VSmartPtr<VForwardRenderingSystem> m_spNode;
};
