// A thin managed-resource base for the plug-in's own resources: it has no data
// of its own, and its reload and unload answer false until a derived resource
// gives them a meaning.
#pragma once

#include "Base/VManagedResource.h"

class VBaseResourceLump : public VManagedResource {
 public:
  explicit VBaseResourceLump(VResourceManager* pParentManager = nullptr) : VManagedResource(pParentManager) {}

 protected:
  bool Reload() override { return false; }
  bool Unload() override { return false; }
};
