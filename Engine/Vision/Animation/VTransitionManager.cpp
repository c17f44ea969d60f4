#include "Vision/Animation/VTransitionManager.h"

#include "Base/VCallHold.h"
#include "Base/VPathHelper.h"
#include "Base/VResourceSystem.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"

VTransitionManager::VTransitionManager() : VResourceManager(MANAGER_NAME) {
  VResourceSystem::RegisterManager(this, VColorRef(160, 255, 120, 255));
}

VTransitionManager& VTransitionManager::GlobalManager() {
  static VTransitionManager s;
  return s;
}

VTransitionTable* VTransitionManager::FindTransitionTable(const VDynamicMesh* mesh, const char* fileName) const {
  if (!fileName) return nullptr;
  for (int i = 0; i < GetResourceCount(); ++i) {
    auto* t = static_cast<VTransitionTable*>(GetResourceByIndex(i));
    if (t->GetMesh() == mesh && VPathHelper::ComparePaths(t->GetFilename(), fileName)) return t;
  }
  return nullptr;
}

VManagedResource* VTransitionManager::FindEqualResource(const VManagedResource* pRes) const {
  const auto* table = dynamic_cast<const VTransitionTable*>(pRes);
  return table ? FindTransitionTable(table->GetMesh(), pRes->GetFilename()) : GetResourceByName(pRes->GetFilename());
}

VTransitionTable* VTransitionManager::LoadTransitionTable(VDynamicMesh* mesh, const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  if (VTransitionTable* t = FindTransitionTable(mesh, fileName)) {
    // Its load may take it out of this manager (and so destroy it): it is held until the
    // load is done, and then none is answered.
    VCallHold<VManagedResource> hold(t);
    if (!t->EnsureLoaded() || t->GetParentManager() != this) return nullptr;
    t->UpdateTimeStamp();
    return t;
  }
  // Its load and its joining call out: a callee's exception takes the new table along.
  VMadeHold<VTransitionTable> made(new VTransitionTable(mesh, fileName, this));
  if (!made->EnsureLoaded() || !AddResource(made.Get())) return nullptr;
  return made.Hand();
}

void VTransitionManager::AddStateMachine(VTransitionStateMachine* sm) {
  if (sm && !ContainsStateMachine(sm)) m_StateMachines.emplace_back(sm);
}

bool VTransitionManager::ContainsStateMachine(const VTransitionStateMachine* sm) const {
  for (const auto& s : m_StateMachines)
    if (s.GetPtr() == sm) return true;
  return false;
}

void VTransitionManager::ReleaseStateMachines() {
  std::vector<VSmartPtr<VTransitionStateMachine>> gone;
  gone.swap(m_StateMachines);  // released after the list is empty
}
