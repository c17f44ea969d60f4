/*
 * Each run rebuilds the list of visible particle groups that the decal manager holds, sorts it
 * from the camera position and draws it between the begin and end of overlay rendering. The area
 * factors go into the groups' shader constants just before the draw, so a value set before the run
 * already counts in it.
 */
#include "Components/DecalParticle/DecalParticleRenderLoop.h"

#include "Components/DecalParticle/DecalParticleManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EnginePlugin/VisParticleGroupSorter_cl.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

DecalParticleRenderLoop::DecalParticleRenderLoop() : m_vAreaFactors(0.0f, 0.0f, 0.0f, 0.0f), m_Groups(12, 12) {}

void DecalParticleRenderLoop::OnDoRenderLoop(void*) {
  // The list outlives the run for GetParticleGroups, so it is emptied first. Without a context or
  // collector it stays empty, and the targets are cleared all the same.
  m_Groups.Clear();
  VisRenderContext_cl* context = VisRenderContext_cl::GetCurrentContext();
  IVisVisibilityCollector_cl* collector = context ? context->GetVisibilityCollector() : nullptr;
  const DecalParticleManager& manager = DecalParticleManager::GlobalManager();
  if (collector) {
    const int count = collector->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP);
    for (int i = 0; i < count; ++i) {
      auto* group = static_cast<ParticleGroupBase_cl*>(collector->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, i));
      if (manager.Contains(group)) m_Groups.AppendEntry(group);
    }
  }
  const hkvVec3 eye = context && context->GetCamera() ? context->GetCamera()->GetPosition() : hkvVec3();
  VisParticleGroupSorter_cl::SortParticleGroups(m_Groups, eye);

  Vision::RenderLoopHelper.BeginOverlayRendering();
  Vision::RenderLoopHelper.ClearScreen(VisRenderLoopHelper_cl::VIS_ALLBUFFERS, 0, 1.0f, 0);
  const float factors[4] = {m_vAreaFactors.x, m_vAreaFactors.y, m_vAreaFactors.z, m_vAreaFactors.w};
  for (int i = 0; i < m_Groups.GetNumEntries(); ++i) {
    VCompiledTechnique* technique = m_Groups.GetEntry(i)->GetTechnique();
    VCompiledShaderPass* pass = technique ? technique->GetShader(0) : nullptr;
    // The pass is marked as modified only when the helper reports that it set the constant. A
    // group without a technique or pass is skipped here but stays in the list that is drawn.
    if (pass && VShaderConstantHelper::SetNamedConstant(pass->GetConstantBuffer(0), "InvAreaSize", factors, 4)) pass->SetModified();
  }
  VisParticleGroupManager_cl::GlobalManager().RenderParticleGroups(m_Groups);
  Vision::RenderLoopHelper.EndOverlayRendering();
}
