// A thin resource manager base for the plug-in's own resource managers: a
// named engine resource manager with one operation of its own, loading a
// resource by file name.
#pragma once

#include "Base/VResourceManager.h"

class VBaseResourceManager : public VResourceManager {
 public:
  VBaseResourceManager(const char* szName, int iFlags, int iLimit) : VResourceManager(szName, iFlags, iLimit) {}
  // The resource of a file, loaded when it is not loaded yet; null when it cannot be had.
  virtual VManagedResource* LoadFromFile(const char* szFileName) = 0;
};
