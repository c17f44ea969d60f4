/*
 * Supplies the motion-blur texts, post-processor and record list to the common effect manager,
 * which does the rest.
 */
#include "Renderer/VMotionBlurManager.h"

#include "Renderer/VMotionBlurPostProcess.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .szSceneUnloadLog = "MotionBlur Object Remove All ( OnBeforeSceneLoaded )",
    .szWorldDeInitLog = "MotionBlur Object Remove All ( OnWorldDeInit )",
};
}  // namespace

VMotionBlurManager::VMotionBlurManager() : VEntityEffectManagerBase(kDesc) {}

// Called here while this class's overrides are still in force; in the base destructor, virtual
// calls would no longer reach them.
VMotionBlurManager::~VMotionBlurManager() { ShutDown(); }

// The cast relies on _NewPostProcess making this type.
VMotionBlurPostProcess* VMotionBlurManager::GetPostProcess() const { return static_cast<VMotionBlurPostProcess*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VMotionBlurManager::_NewPostProcess(IVRendererNode* node) { return new VMotionBlurPostProcess(this, node); }

void VMotionBlurManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

