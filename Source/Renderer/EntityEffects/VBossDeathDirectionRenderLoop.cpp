#include "Renderer/EntityEffects/VBossDeathDirectionRenderLoop.h"

#include "Plugin/VObjectManagerBase_cl.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

int VBossDeathDirectionRenderLoop::ms_iRenderLoopLock = 0;

VBossDeathDirectionRenderLoop::VBossDeathDirectionRenderLoop(VBossDeathDirectionManager* pManager, VisRenderContext_cl* pReference,
                                                             VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {}

bool VBossDeathDirectionRenderLoop::_HasRecords() const {
  auto* manager = static_cast<VBossDeathDirectionManager*>(m_pManager);
  return manager && (manager->GetState() & VBossDeathDirectionManager::STATE_SHOWN) != 0;
}

void VBossDeathDirectionRenderLoop::_DrawRecords() {
  auto* manager = static_cast<VBossDeathDirectionManager*>(m_pManager);
  // A draw calls the entity's passes' callbacks (a call out): they may change the list (the
  // walk goes on after the entity drawn, wherever it stands now) or let go of the manager
  // (its post-processor then takes it away from this loop, and the walk ends).
  for (VObjectManagerBase_cl::EntityWalk walk(manager->GetEntityCollection()); m_pManager == manager && walk.Next();)
    VEntityEffectPass::DrawEntityWithOwnShaders(walk.Get());
  if (m_pManager != manager) return;
  m_ParticleGroups.Clear();
  for (size_t i = 0; i < manager->GetObjectSlotCount(); ++i)
    VEntityEffectPass::CollectParticleGroups(vdynamic_cast<VisParticleEffect_cl>(manager->GetObjectAt(i)), m_ParticleGroups);
  if (m_ParticleGroups.GetNumEntries() > 0) Vision::RenderLoopHelper.RenderParticleSystems(m_ParticleGroups, 0x10000u, 0x80000000u);
}
