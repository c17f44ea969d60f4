#include "Renderer/EntityEffects/VBossDeathDirectionRenderLoop.h"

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
  for (size_t i = 0; i < manager->GetEntitySlotCount(); ++i) VEntityEffectPass::DrawEntityWithOwnShaders(manager->GetEntityAt(i));
  m_ParticleGroups.Clear();
  for (size_t i = 0; i < manager->GetObjectSlotCount(); ++i)
    VEntityEffectPass::CollectParticleGroups(vdynamic_cast<VisParticleEffect_cl>(manager->GetObjectAt(i)), m_ParticleGroups);
  if (m_ParticleGroups.GetNumEntries() > 0) Vision::RenderLoopHelper.RenderParticleSystems(m_ParticleGroups, 0x10000u, 0x80000000u);
}
