#include "Renderer/VMovementManager.h"

#include "Renderer/VMovementPostProcess.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .bWorldDeInitFirst = true,
    .bSwitchOffOnlyWhenActive = true,
};
}  // namespace

VMovementManager::VMovementManager() : VEntityEffectManagerBase(kDesc) {}

VMovementManager::~VMovementManager() { ShutDown(); }

VMovementPostProcess* VMovementManager::GetPostProcess() const { return static_cast<VMovementPostProcess*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VMovementManager::_NewPostProcess(IVRendererNode* node) { return new VMovementPostProcess(this, node); }

void VMovementManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

