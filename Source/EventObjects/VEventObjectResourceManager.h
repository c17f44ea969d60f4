// The resource manager "EventObjectResourceManager": holds the loaded event
// batch files by name, one resource per file. It is created on first use and
// registered by name in the engine's resource system.
#pragma once

#include "EventObjects/VBaseResourceManager.h"
#include "EventObjects/VEventObjectResource.h"

class VEventObjectResourceManager : public VBaseResourceManager {
 public:
  // The one manager, built (and registered) on the first call.
  static VEventObjectResourceManager& GlobalManager();

  // The resource of a batch file: the name with the extension "vbatch" added
  // when a file of that name exists, otherwise the name as given. An already
  // loaded resource of that name is answered as it is; otherwise one is created
  // and read. Null, with a log line, when the file cannot be read: no resource
  // is kept then.
  VEventObjectResource* LoadEventObjectFile(const char* szFileName);
  VManagedResource* LoadFromFile(const char* szFileName) override { return LoadEventObjectFile(szFileName); }
  // Creates and reads the resource of a file name; null (nothing kept) when it cannot be read.
  VManagedResource* CreateResource(const char* szFileName) override;
  // The resource of that name (letter case and "\" or "/" do not matter), null when none is loaded.
  VEventObjectResource* FindResource(const char* szFileName) const;
  VEventObjectResource* GetResource(int iIndex) const;

  VEventObjectResourceManager();
  ~VEventObjectResourceManager() override;
};
