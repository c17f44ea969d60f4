// The outside resource manager "VActionResourceManager" that serves the action
// data of ".adf" files. It is found through the resource system by name while
// it is registered; the library only looks it up.
#pragma once

#include "Base/VResourceManager.h"

class VActionData;

class VISION_APIFUNC VActionResourceManager : public VResourceManager {
 public:
  static constexpr const char* MANAGER_NAME = "VActionResourceManager";

  VActionResourceManager();
  // The registered manager of that name when it is this kind of manager; null
  // when none is registered under it.
  static VActionResourceManager* GetResourceManagerByName(const char* name);
  static VActionResourceManager& GlobalManager();
  // Joins or leaves the resource system.
  void Register();
  void Unregister();

  // The action data of a file, loaded once; null (warning written, nothing
  // kept) when the file is missing or malformed.
  VActionData* LoadResource(const char* fileName);
  // A loaded action-data resource of that file, not yet in the manager.
  VManagedResource* CreateResource(const char* fileName) override;
  void RemoveAll() { DeleteAllResources(); }
};
