// The engine's manager of transition tables ("VTransitionManager"): one table
// per mesh and file, registered with the resource system. The engine releases
// its tables when it stops (Vision::DeInit); holders keep theirs alive.
#pragma once

#include "Base/VResourceManager.h"

class VDynamicMesh;
class VTransitionTable;

class VISION_APIFUNC VTransitionManager : public VResourceManager {
 public:
  static constexpr const char* MANAGER_NAME = "VTransitionManager";

  VTransitionManager();
  static VTransitionManager& GlobalManager();

  // The table of a mesh and file, loaded once; null (warning written) when the
  // file is missing or malformed.
  VTransitionTable* LoadTransitionTable(VDynamicMesh* mesh, const char* fileName);
  // The registered table of that mesh and file (file names compared like paths); null when none.
  VTransitionTable* FindTransitionTable(const VDynamicMesh* mesh, const char* fileName) const;

 protected:
  VManagedResource* FindEqualResource(const VManagedResource* pRes) const override;
};
