#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"

#include "Base/VPathHelper.h"
#include "Base/VResourceSystem.h"

namespace {
const char* SkipLeadingSeparator(const char* n) { return (*n == '\\' || *n == '/') ? n + 1 : n; }
}  // namespace

VisAnimSequenceSetManager_cl::VisAnimSequenceSetManager_cl() : VResourceManager(MANAGER_NAME) {
  VResourceSystem::RegisterManager(this, VColorRef(100, 200, 255, 255));
}

VisAnimSequenceSetManager_cl& VisAnimSequenceSetManager_cl::GlobalManager() {
  static VisAnimSequenceSetManager_cl s;
  return s;
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::FindSequenceSet(const char* name) const {
  if (!name || !*name) return nullptr;
  const char* wanted = SkipLeadingSeparator(name);
  for (int i = 0; i < GetResourceCount(); ++i) {
    VManagedResource* r = GetResourceByIndex(i);
    if (VPathHelper::ComparePaths(SkipLeadingSeparator(r->GetFilename()), wanted)) return static_cast<VisAnimSequenceSet_cl*>(r);
  }
  return nullptr;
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
  if (!fileName || !*fileName) return nullptr;
  if (VisAnimSequenceSet_cl* s = FindSequenceSet(fileName)) {
    if (!s->EnsureLoaded()) return nullptr;
    s->UpdateTimeStamp();
    return s;
  }
  VManagedResource* r = CreateResource(fileName);
  if (!r) return nullptr;
  if (!AddResource(r)) {
    delete r;
    return nullptr;
  }
  return static_cast<VisAnimSequenceSet_cl*>(r);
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
