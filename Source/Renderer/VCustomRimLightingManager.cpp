#include "Renderer/VCustomRimLightingManager.h"

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/VPostProcessCustomRimLighting.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .szWorldDeInitLog = "CustomRimLight Object Remove All ( OnWorldDeInit )",
};
}  // namespace

VCustomRimLightingManager::VCustomRimLightingManager() : VEntityEffectManagerBase(kDesc) {}

VCustomRimLightingManager::~VCustomRimLightingManager() { ShutDown(); }

VPostProcessCustomRimLighting* VCustomRimLightingManager::GetPostProcess() const { return static_cast<VPostProcessCustomRimLighting*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VCustomRimLightingManager::_NewPostProcess(IVRendererNode* node) { return new VPostProcessCustomRimLighting(this, node); }

void VCustomRimLightingManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

IVRendererNode* VCustomRimLightingManager::_ResolveRendererNode(IVRendererNode* node) {
  if (node) return node;
  // The engine renderer's active forward renderer: the last initialised one of the slots.
  for (int i = 0; i < V_MAX_RENDERER_NODES; ++i) {
    IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
    if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) node = n;
  }
  return node;
}
