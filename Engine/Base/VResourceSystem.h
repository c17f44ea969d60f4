// The process-wide registry of resource managers by name
// ("VActionResourceManager", "EventObjectResourceManager", ...). Managers
// register when they start and deregister when they stop; a manager that is
// destroyed leaves the registry by itself.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Base/hkvMath.h"

class VResourceManager;

class VBASE_IMPEXP VResourceSystem {
 public:
  // False when the manager is null or registered already. The colour is the one
  // resource viewers show the manager in.
  static bool RegisterManager(VResourceManager* pManager, VColorRef displayColor = VColorRef(255, 255, 255, 255));
  static bool DeregisterManager(VResourceManager* pManager);
  static bool IsRegistered(const VResourceManager* pManager);
  // By name, ignoring letter case; null when none.
  static VResourceManager* FindManager(const char* name);
  static int GetManagerCount();
  static VResourceManager* GetManager(int i);
  static VColorRef GetDisplayColor(const VResourceManager* pManager);
};
