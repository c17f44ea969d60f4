/*
 * Sets up the renderer node once, giving its reference context a name, a render loop and a
 * visibility collector, and records later multisampling changes.
 */
#include "EnginePlugin/VForwardRenderingSystem.h"

#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisionRenderLoop_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"

V_IMPLEMENT_DYNCREATE(VForwardRenderingSystem, IVRendererNode, nullptr)

void VForwardRenderingSystem::InitializeRenderer() {
  if (m_bInitialized) return;
  // Runs first: the lines below dereference the reference context.
  IVRendererNode::InitializeRenderer();
  m_spReferenceContext->SetName("ForwardRenderingSystem");
  // A loop or collector that is already set is kept.
  if (!m_spReferenceContext->GetRenderLoop()) m_spReferenceContext->SetRenderLoop(new VisionRenderLoop_cl());
  if (!m_spReferenceContext->GetVisibilityCollector()) m_spReferenceContext->SetVisibilityCollector(new VisionVisibilityCollector_cl());
  // Written directly, so the starting mode neither counts as a change nor is recorded.
  m_eMultisample = VVideo::GetInstance().GetCurrentConfig()->m_eMultiSample;
}

void VForwardRenderingSystem::SetMultisampling(VVIDEO_Multisample mode) {
  m_eMultisample = mode;
  ++m_iMultisampleChanges;
  const float v[1] = {(float)mode};
  VisRenderer_cl::GetInstance().Record("multisampling", "VForwardRenderingSystem", v, 1);
}
