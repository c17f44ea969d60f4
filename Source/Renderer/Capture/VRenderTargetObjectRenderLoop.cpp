#include "Renderer/Capture/VRenderTargetObjectRenderLoop.h"

#include "Renderer/EntityEffects/VEntityEffectPass.h"

#include "Base/VOnExit.h"
#include "Characters/CMover.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMirror_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

int VRenderTargetObjectRenderLoop::ms_iRenderLoopLock = 0;
VisEntityCollection_cl VRenderTargetObjectRenderLoop::s_Entities(20, 1024);
VisStaticGeometryInstanceCollection_cl VRenderTargetObjectRenderLoop::s_StaticGeometry(0, 256);
VisParticleGroupCollection_cl VRenderTargetObjectRenderLoop::s_ParticleGroups(0, 256);

namespace {
// The entity sorting key that puts entities of one model together.
constexpr int SORT_BY_MODEL = 2;
// What the capture clears: colour, depth and stencil of every target.
constexpr int CLEAR_ALL = VisRenderLoopHelper_cl::VIS_ALLBUFFERS;
constexpr int CLEAR_TARGETS = 15;
// Particle groups of a prefab are drawn with these engine filter and flags.
constexpr unsigned int PARTICLE_FILTER = 0x10000u, PARTICLE_FLAGS = 0x80000000u;
// The pass type of the static meshes' surface shaders.
constexpr int STATIC_PASS_TYPE = 1;
}  // namespace

VRenderTargetObjectRenderLoop::VRenderTargetObjectRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : m_spReferenceContext(pReference), m_pOwnContext(pOwn) {}

void VRenderTargetObjectRenderLoop::DrawEntity(VisBaseEntity_cl* pEntity) { VEntityEffectPass::DrawEntityWithOwnShaders(pEntity); }

void VRenderTargetObjectRenderLoop::OnDoRenderLoop(void*) {
  if (!HasTarget() || ms_iRenderLoopLock == 1) return;
  if (m_pOwnContext && m_spReferenceContext) {
    float fx, fy, n, f;
    m_spReferenceContext->GetFinalFOV(fx, fy);
    m_spReferenceContext->GetClipPlanes(n, f);
    m_pOwnContext->SetFOV(fx, fy);
    m_pOwnContext->SetClipPlanes(n, f);
  }
  s_Entities.Clear();
  s_StaticGeometry.Clear();
  s_ParticleGroups.Clear();
  Vision::RenderLoopHelper.ClearScreen(CLEAR_ALL, 0u, 1.0f, 0, CLEAR_TARGETS);
  // However the drawing ends (a draw's callback that throws passes its exception on), the
  // helper's entity rendering is back as found and the lists hold nothing.
  const auto entities = Vision::RenderLoopHelper.EntityRenderingScope();
  const VOnExit endOfDrawing([] {
    s_Entities.Clear();
    s_StaticGeometry.Clear();
    s_ParticleGroups.Clear();
  });
  if (m_pEntity) DrawEntity(m_pEntity);
  if (m_pMover) {
    m_pMover->GetEntityVec(s_Entities, false);
    s_Entities.SortEntities(SORT_BY_MODEL);
    // The collection holds its entities weakly: one that a draw let go of is passed over.
    for (int i = 0; i < s_Entities.GetNumEntries(); ++i)
      if (VisBaseEntity_cl* e = s_Entities.GetEntry(i)) DrawEntity(e);
  }
  if (m_pPrefab) DrawPrefab();
}

void VRenderTargetObjectRenderLoop::DrawPrefab() {
  // By index, re-reading the list each time: a draw may let objects of the instance go.
  for (size_t i = 0; m_pPrefab && i < m_pPrefab->m_Instances.size(); ++i) {
    VisTypedEngineObject_cl* object = m_pPrefab->m_Instances[i].Get();
    if (!object) continue;
    if (auto* entity = vdynamic_cast<VisBaseEntity_cl>(object)) {
      DrawEntity(entity);
    } else if (auto* mirror = vdynamic_cast<VisMirror_cl>(object)) {
      // Planar waters are mirrors: their reflection pass runs into the capture.
      VisRenderContextPtr reflection = mirror->GetReflectionContext();
      if (reflection && reflection->GetRenderLoop()) reflection->GetRenderLoop()->OnDoRenderLoop(nullptr);
    } else if (auto* effect = vdynamic_cast<VisParticleEffect_cl>(object)) {
      s_ParticleGroups.Clear();
      for (int g = 0; g < effect->GetParticleGroupCount(); ++g) s_ParticleGroups.AppendEntry(effect->GetParticleGroup(g));
      Vision::RenderLoopHelper.RenderParticleSystems(s_ParticleGroups, PARTICLE_FILTER, PARTICLE_FLAGS);
    } else if (auto* staticMesh = vdynamic_cast<VisStaticMeshInstance_cl>(object)) {
      s_StaticGeometry.Clear();
      for (int s = 0; s < staticMesh->GetSubmeshInstanceCount(); ++s) s_StaticGeometry.AppendEntry(staticMesh->GetSubmeshInstance(s));
      Vision::RenderLoopHelper.RenderStaticGeometrySurfaceShaders(s_StaticGeometry, STATIC_PASS_TYPE);
    }
  }
}
