#include "Renderer/EntityEffects/VFakeHDRRenderLoop.h"

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

int VFakeHDRRenderLoop::ms_iRenderLoopLock = 0;

VFakeHDRRenderLoop::VFakeHDRRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(nullptr, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {
  // Held so that the library stays loaded; the entities are drawn with their own shaders.
  LoadTechnique("shaders\\DRCellShading.ShaderLib", "GlowToonEffect", "Could not find required shader library DRCellShading.ShaderLib!");
}

bool VFakeHDRRenderLoop::_HasRecords() const { return SystemOption::GetInstance()->IsFakeGlowEffect(); }

VisParticleGroupCollection_cl& VFakeHDRRenderLoop::Groups() {
  static VisParticleGroupCollection_cl s(512, 512);
  return s;
}

void VFakeHDRRenderLoop::DrawGlowEntity(VisBaseEntity_cl* pEntity) {
  VisShaderSet_cl* set = pEntity->GetActiveShaderSet();
  if (!set) return;
  const std::vector<VisSurfacePtr>* surfaces = pEntity->GetSurfaceArray();
  constexpr int kMaxCalls = 1024;
  static VisDrawCallInfo_t calls[kMaxCalls];
  int count = 0;
  for (int i = 0; i < set->GetSurfaceCount() && count < kMaxCalls; ++i) {
    VCompiledTechnique* t = set->GetTechnique(i);
    VCompiledShaderPass* pass = t ? t->GetShader(0) : nullptr;
    if (!pass) continue;
    calls[count++].Set(i, surfaces && (size_t)i < surfaces->size() ? (*surfaces)[(size_t)i].GetPtr() : nullptr, pass);
  }
  if (count > 0) Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList_byGlow(pEntity, count, calls);
}

void VFakeHDRRenderLoop::_DrawRecords() {
  if (Vision::Editor.IsInEditor()) {
    // Held: a draw's callback (a call out) may take the collector off its context.
    const IVisVisibilityCollectorPtr collector = m_spReferenceContext ? m_spReferenceContext->GetVisibilityCollector() : nullptr;
    if (!collector) return;
    for (int i = 0; i < collector->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_ENTITY); ++i)
      if (auto* e = static_cast<VisBaseEntity_cl*>(collector->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, i))) DrawGlowEntity(e);
  } else if (VFakeHDRManager* manager = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance()->GetFakeHDRManager() : nullptr) {
    // A draw calls the passes' callbacks (a call out): they may change the list (the walk
    // goes on after the entity drawn, wherever it stands now) or let go of a manager (the
    // walk ends, the list may have gone with it).
    const uint32_t managersGone = VEntityEffectManagerBase::GetDestroyedCount();
    for (VObjectManagerBase_cl::EntityWalk walk(manager->GetEntityCollection());
         VEntityEffectManagerBase::GetDestroyedCount() == managersGone && walk.Next();) {
      VisBaseEntity_cl* e = walk.Get();
      if (!e || !e->IsVisible()) continue;
      VisAnimConfig_cl* config = e->GetAnimConfig();
      if (config && !config->GetSkeleton()) continue;
      DrawGlowEntity(e);
    }
  }
  VisParticleGroupCollection_cl& groups = Groups();
  groups.Clear();
  VisParticleGroupManager_cl& particles = VisParticleGroupManager_cl::GlobalManager();
  for (int i = 0; i < particles.GetEffectCount(); ++i) VEntityEffectPass::CollectParticleGroups(particles.GetEffect(i), groups);
  Vision::RenderLoopHelper.RenderParticleSystems(groups, 0x10000u, 0x80000000u);
  groups.Clear();
}
