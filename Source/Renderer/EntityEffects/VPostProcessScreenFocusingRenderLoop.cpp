#include "Renderer/EntityEffects/VPostProcessScreenFocusingRenderLoop.h"

#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Vision/Renderer/VisApiRenderer.h"

int VPostProcessScreenFocusingRenderLoop::ms_iRenderLoopLock = 0;

VPostProcessScreenFocusingRenderLoop::VPostProcessScreenFocusingRenderLoop(VScreenFocusingManager* pManager, VisRenderContext_cl* pReference,
                                                                           VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {}

void VPostProcessScreenFocusingRenderLoop::_DrawRecords() {
  auto* manager = static_cast<VScreenFocusingManager*>(m_pManager);
  if (!manager) return;
  m_Groups.Clear();
  // An entity's draw calls its passes' callbacks (a call out), which may add or remove
  // records or let go of the manager: the walk takes the records still listed at their turn.
  manager->ForEachRecord([this](VScreenFocusingObject* o) {
    if (VisBaseEntity_cl* e = o->GetEntity())
      VEntityEffectPass::DrawEntityWithOwnShaders(e);
    else
      VEntityEffectPass::CollectParticleGroups(o->GetParticleEffect(), m_Groups);
  });
  if (m_Groups.GetNumEntries() > 0) Vision::RenderLoopHelper.RenderParticleSystems(m_Groups, 0x10000u, 0x80000000u);
  m_Groups.Clear();
}
