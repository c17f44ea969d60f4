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
  m_Groups.Clear();
  for (size_t i = 0; i < manager->GetSlotCount(); ++i) {
    VScreenFocusingObject* o = manager->GetSlot(i);
    if (!o) continue;
    if (VisBaseEntity_cl* e = o->GetEntity())
      VEntityEffectPass::DrawEntityWithOwnShaders(e);
    else
      VEntityEffectPass::CollectParticleGroups(o->GetParticleEffect(), m_Groups);
  }
  if (m_Groups.GetNumEntries() > 0) Vision::RenderLoopHelper.RenderParticleSystems(m_Groups, 0x10000u, 0x80000000u);
  m_Groups.Clear();
}
