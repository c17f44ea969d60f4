/*
 * Draws the entity effect into the colour buffer through the shared base loop and counts as having
 * something to draw while the manager's state has its shown flag set.
 */
#include "Renderer/VBossDeathDirectionRenderLoop.h"

#include "Renderer/VBossDeathDirectionManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

int VBossDeathDirectionRenderLoop::ms_iRenderLoopLock = 0;

VBossDeathDirectionRenderLoop::VBossDeathDirectionRenderLoop(VBossDeathDirectionManager* pManager, VisRenderContext_cl* pReference,
                                                             VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {}

bool VBossDeathDirectionRenderLoop::_HasRecords() const {
  auto* manager = static_cast<VBossDeathDirectionManager*>(m_pManager);
  // Another bit in the state may be set without effect; a loop without a manager has nothing to
  // draw.
  return manager && (manager->GetState() & VBossDeathDirectionManager::STATE_SHOWN) != 0;
}
