// The engine's global manager of sequence sets: one set per file name.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"

#define VANIMSET_RESOURCEFLAG_LOCKED 0x1000u  // kept by a purge even when nothing else holds it

class VISION_APIFUNC VisAnimSequenceSetManager_cl {
 public:
  static VisAnimSequenceSetManager_cl& GlobalManager();

  // The set of a file: the registered one, else loaded and registered. Null
  // (warning written, nothing registered) when the file does not load.
  VisAnimSequenceSet_cl* LoadAnimSequenceSet(const char* fileName);
  // Registered set of a name (case-insensitive, "\" and "/" alike); null when none.
  VisAnimSequenceSet_cl* FindSequenceSet(const char* name) const;
  // A new, empty, loaded set registered under name (the registered one when it exists).
  VisAnimSequenceSet_cl* CreateSequenceSet(const char* name);
  // Drops the manager's reference.
  bool RemoveSequenceSet(VisAnimSequenceSet_cl* set);
  // Drops every set that only the manager holds and that is not locked; returns how many.
  int PurgeUnusedResources();
  int GetSequenceSetCount() const { return (int)m_Sets.size(); }
  void RemoveAll() { m_Sets.clear(); }

 private:
  std::vector<VSmartPtr<VisAnimSequenceSet_cl>> m_Sets;
};
