// The engine's global manager of sequence sets ("VisAnimSequenceSetManager"):
// one resource per file name, registered with the resource system.
#pragma once

#include "Base/VResourceManager.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"

#define VANIMSET_RESOURCEFLAG_LOCKED 0x1000u  // kept by a purge even when nothing else holds it

class VISION_APIFUNC VisAnimSequenceSetManager_cl : public VResourceManager {
 public:
  static constexpr const char* MANAGER_NAME = "VisAnimSequenceSetManager";

  VisAnimSequenceSetManager_cl();
  static VisAnimSequenceSetManager_cl& GlobalManager();

  // The set of a file: the registered one (loaded again when it was unloaded),
  // else loaded and registered. Null (warning written, nothing registered) when
  // the file does not load.
  VisAnimSequenceSet_cl* LoadAnimSequenceSet(const char* fileName);
  // Registered set of a name (case-insensitive, "\" and "/" alike, one leading
  // separator ignored); null when none.
  VisAnimSequenceSet_cl* FindSequenceSet(const char* name) const;
  // A new, empty, loaded set registered under name (the registered one when it exists).
  VisAnimSequenceSet_cl* CreateSequenceSet(const char* name);
  // Takes the set out of the manager and drops the manager's reference.
  bool RemoveSequenceSet(VisAnimSequenceSet_cl* set) { return RemoveResource(set); }
  int GetSequenceSetCount() const { return GetResourceCount(); }
  void RemoveAll() { DeleteAllResources(); }

  // A loaded set of that file, not yet in the manager; null when it does not load.
  VManagedResource* CreateResource(const char* name) override;

 protected:
  bool CanPurge(const VManagedResource* pRes) const override { return !pRes->HasResourceFlag(VANIMSET_RESOURCEFLAG_LOCKED); }
};
