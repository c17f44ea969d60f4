// The outside resource manager "VActionResourceManager" that serves the action
// data of ".adf" files. Registered by name; the library only looks it up.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"

class VActionData;

class VISION_APIFUNC VActionResourceManager {
 public:
  static constexpr const char* MANAGER_NAME = "VActionResourceManager";

  // The registered manager of a name (only this one exists); null when it is
  // not registered.
  static VActionResourceManager* GetResourceManagerByName(const char* name);
  static VActionResourceManager& GlobalManager();
  void Register() { m_bRegistered = true; }
  void Unregister() { m_bRegistered = false; }

  // The action data of a file, loaded once; null (warning written) when the
  // file is missing or malformed.
  VActionData* LoadResource(const char* fileName);
  // Takes a held resource out of the manager (before a reload).
  bool RemoveResource(VActionData* data);
  int GetResourceCount() const { return (int)m_Resources.size(); }
  void RemoveAll() { m_Resources.clear(); }

 private:
  bool m_bRegistered = false;
  std::vector<VSmartPtr<VActionData>> m_Resources;
};
