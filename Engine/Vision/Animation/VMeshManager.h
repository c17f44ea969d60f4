// The engine's manager of dynamic meshes ("VMeshManager"): one mesh per model
// file, registered with the resource system. The engine releases its meshes
// when it stops (Vision::DeInit); holders keep theirs alive.
#pragma once

#include "Base/VResourceManager.h"

class VDynamicMesh;

class VISION_APIFUNC VMeshManager : public VResourceManager {
 public:
  static constexpr const char* MANAGER_NAME = "VMeshManager";

  VMeshManager();
  static VMeshManager& GlobalManager();

  // The mesh of a file: the registered one (read again when it was unloaded),
  // else loaded and registered. Null (warning written, nothing registered) when
  // the file does not load.
  VDynamicMesh* LoadDynamicMesh(const char* fileName);
  // Registered mesh of a file (letter case, "\" and "/" and one leading separator
  // do not matter); null when none.
  VDynamicMesh* FindDynamicMesh(const char* fileName) const;

  // A loaded mesh of that file, not yet in the manager; null when it does not load.
  VManagedResource* CreateResource(const char* fileName) override;

 protected:
  VManagedResource* FindEqualResource(const VManagedResource* pRes) const override;
};
