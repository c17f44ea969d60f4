// The resource manager "EventObjectResourceManager": holds the loaded event
// batch files by name, one resource per file, created on first use.
#pragma once

#include <vector>

#include "EventObjects/VEventObjectResource.h"

class VEventObjectResourceManager {
 public:
  // The one manager, built on the first call.
  static VEventObjectResourceManager& GlobalManager();

  const char* GetManagerName() const { return "EventObjectResourceManager"; }

  // The resource of a batch file: the name with ".vbatch" added when a file of
  // that name exists, otherwise the name as given. An already loaded resource
  // of that name is answered as it is; otherwise one is created and read.
  // Null, with a log line, when the file cannot be read: no resource is kept.
  VEventObjectResource* LoadEventObjectFile(const char* szFileName);
  // Creates and reads the resource of a file name; null (nothing kept) when it cannot be read.
  VEventObjectResource* CreateResource(const char* szFileName);
  // The resource of that name (letter case and "\" or "/" do not matter), null when none is loaded.
  VEventObjectResource* FindResource(const char* szFileName) const;
  int GetResourceCount() const { return (int)m_Resources.size(); }
  VEventObjectResource* GetResource(int iIndex) const;
  // Drops every resource.
  void DeleteAllResources();

  VEventObjectResourceManager() = default;
  ~VEventObjectResourceManager();
  VEventObjectResourceManager(const VEventObjectResourceManager&) = delete;
  VEventObjectResourceManager& operator=(const VEventObjectResourceManager&) = delete;

 private:
  std::vector<VEventObjectResourcePtr> m_Resources;
};
