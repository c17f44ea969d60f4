// The engine's manager of transition tables ("VTransitionManager"): one table
// per mesh and file, registered with the resource system. The engine releases
// its tables when it stops (Vision::DeInit); holders keep theirs alive.
// It also keeps a global list of state machines that their owners hand it (one
// reference each); the list is emptied when the engine unloads the scene and
// when it stops.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VResourceManager.h"

class VDynamicMesh;
class VTransitionTable;
class VTransitionStateMachine;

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

  // Adds the state machine to the global list (once) and holds a reference.
  void AddStateMachine(VTransitionStateMachine* sm);
  bool ContainsStateMachine(const VTransitionStateMachine* sm) const;
  int GetStateMachineCount() const { return (int)m_StateMachines.size(); }
  void ReleaseStateMachines();

 protected:
  VManagedResource* FindEqualResource(const VManagedResource* pRes) const override;

 private:
  std::vector<VSmartPtr<VTransitionStateMachine>> m_StateMachines;
};
