#include "EventObjects/VEventObjectResourceManager.h"

#include "Base/VFileAccessManager.h"
#include "Base/VPathHelper.h"
#include "Base/VResourceSystem.h"
#include "Plugin/CDebugLog.h"
#include "Base/VLibraryStatic.h"

namespace {
// Engine resource flags the batch resources carry.
constexpr uint16_t EVENT_RESOURCE_FLAGS = 0x100 | 0x1000;
}  // namespace

VEventObjectResourceManager& VEventObjectResourceManager::GlobalManager() {
  static VLibraryStatic<VEventObjectResourceManager> s_manager;
  // Registered while it is used: the plug-in's shut-down takes it off the engine.
  if (!VResourceSystem::IsRegistered(s_manager.Get())) VResourceSystem::RegisterManager(s_manager.Get());
  return *s_manager;
}

VEventObjectResourceManager::VEventObjectResourceManager() : VBaseResourceManager("EventObjectResourceManager", 1, 0) {
  VResourceSystem::RegisterManager(this);
}

VEventObjectResourceManager::~VEventObjectResourceManager() { DeleteAllResources(); }

VEventObjectResource* VEventObjectResourceManager::LoadEventObjectFile(const char* szFileName) {
  if (!szFileName || !*szFileName) return nullptr;
  VString name = VPathHelper::AddExtension(szFileName, "vbatch");
  if (!VFileAccessManager::GetInstance().Exists(name)) name = szFileName;
  return static_cast<VEventObjectResource*>(LoadResource(name));
}

VManagedResource* VEventObjectResourceManager::CreateResource(const char* szFileName) {
  // Its load calls out: a callee's exception takes the new resource along.
  VMadeHold<VEventObjectResource> made(new VEventObjectResource(this));
  VEventObjectResource* resource = made.Get();
  resource->SetFilename(szFileName);
  resource->SetResourceFlags(EVENT_RESOURCE_FLAGS);
  resource->UpdateTimeStamp();
  if (!resource->IsLoaded() && !resource->DoReload()) {
    // A failed load keeps nothing: the next request reads the file again.
    CDebugLog::GetInstance()->ShowLog(0, "EventObjectResourceManager: %s could not be loaded", szFileName);
    return nullptr;
  }
  return made.Hand();
}

VEventObjectResource* VEventObjectResourceManager::FindResource(const char* szFileName) const {
  return static_cast<VEventObjectResource*>(GetResourceByName(szFileName));
}

VEventObjectResource* VEventObjectResourceManager::GetResource(int iIndex) const {
  return static_cast<VEventObjectResource*>(GetResourceByIndex(iIndex));
}
