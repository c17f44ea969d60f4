/*
 * Finds, loads and creates sequence sets on top of the generic resource manager, which looks them
 * up by path.
 */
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
  // The cast relies on this manager holding only sequence sets, the type both CreateResource and
  // CreateSequenceSet make.
  return static_cast<VisAnimSequenceSet_cl*>(FindResourceByPath(name));
}

VManagedResource* VisAnimSequenceSetManager_cl::CreateResource(const char* name) { return CreateLoaded<VisAnimSequenceSet_cl>(name); }

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::LoadAnimSequenceSet(const char* fileName) {
  return static_cast<VisAnimSequenceSet_cl*>(LoadResourceByPath(fileName));
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::CreateSequenceSet(const char* name) {
  if (!name || !*name) return nullptr;
  // An existing set comes back with its sequences, not emptied.
  if (VisAnimSequenceSet_cl* s = FindSequenceSet(name)) return s;
  VMadeHold<VisAnimSequenceSet_cl> made(new VisAnimSequenceSet_cl(name, this));
  // Sets read from a file are marked loaded by LoadFromText, which an empty set never runs.
  made->SetLoaded(true);
  if (!AddResource(made.Get())) return nullptr;
  return made.Hand();
}
