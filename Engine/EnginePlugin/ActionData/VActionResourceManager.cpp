#include "EnginePlugin/ActionData/VActionResourceManager.h"

#include "Base/VCallHold.h"
#include "Base/VResourceSystem.h"
#include "EnginePlugin/ActionData/VActionData.h"

VActionResourceManager::VActionResourceManager() : VResourceManager(MANAGER_NAME) {}

VActionResourceManager& VActionResourceManager::GlobalManager() {
  static VActionResourceManager s;
  return s;
}

VActionResourceManager* VActionResourceManager::GetResourceManagerByName(const char* name) {
  return dynamic_cast<VActionResourceManager*>(VResourceSystem::FindManager(name));
}

void VActionResourceManager::Register() { VResourceSystem::RegisterManager(this, VColorRef(200, 100, 255, 255)); }

void VActionResourceManager::Unregister() { VResourceSystem::DeregisterManager(this); }

VManagedResource* VActionResourceManager::CreateResource(const char* fileName) { return CreateLoaded<VActionData>(fileName); }

VActionData* VActionResourceManager::LoadResource(const char* fileName) {
  VActionData* d = static_cast<VActionData*>(VResourceManager::LoadResource(fileName));
  // A resource unloaded meanwhile is read again. Its load may take it out of this manager
  // (and so destroy it): it is held until the load is done, and then none is answered.
  VCallHold<VManagedResource> hold(d);
  return d && d->EnsureLoaded() && d->GetParentManager() == this ? d : nullptr;
}
