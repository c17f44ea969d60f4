#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"

#include "Base/VResourceSystem.h"

VisAnimSequenceSetManager_cl::VisAnimSequenceSetManager_cl() : VResourceManager(MANAGER_NAME) {
  VResourceSystem::RegisterManager(this, VColorRef(100, 200, 255, 255));
}

VisAnimSequenceSetManager_cl& VisAnimSequenceSetManager_cl::GlobalManager() {
  static VisAnimSequenceSetManager_cl s;
  return s;
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::FindSequenceSet(const char* name) const {
  return static_cast<VisAnimSequenceSet_cl*>(FindResourceByPath(name));
}

VManagedResource* VisAnimSequenceSetManager_cl::CreateResource(const char* name) {
  if (!name || !*name) return nullptr;
  VisAnimSequenceSet_cl* set = new VisAnimSequenceSet_cl(name, this);
  if (!set->EnsureLoaded()) {
    delete set;
    return nullptr;
  }
  return set;
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::LoadAnimSequenceSet(const char* fileName) {
  return static_cast<VisAnimSequenceSet_cl*>(LoadResourceByPath(fileName));
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::CreateSequenceSet(const char* name) {
  if (!name || !*name) return nullptr;
  if (VisAnimSequenceSet_cl* s = FindSequenceSet(name)) return s;
  VisAnimSequenceSet_cl* set = new VisAnimSequenceSet_cl(name, this);
  set->SetLoaded(true);
  if (!AddResource(set)) {
    delete set;
    return nullptr;
  }
  return set;
}
