/*
 * Keeps a counted reference to each drop-mesh component handed to Add until Remove or Clear gives
 * it up, so a listed component stays alive through the list. The shared manager hears engine
 * callbacks between RegisterCallbacks and DeregisterCallbacks, and the world's teardown empties
 * the list.
 */
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"

#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VDirectingOfDropMeshComponentManager& VDirectingOfDropMeshComponentManager::GlobalManager() {
  static VLibraryStatic<VDirectingOfDropMeshComponentManager> s_Manager;
  return *s_Manager;
}

VDirectingOfDropMeshComponentManager::~VDirectingOfDropMeshComponentManager() { m_Components.Clear(); }

void VDirectingOfDropMeshComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VDirectingOfDropMeshComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  // Emptied here too, because once deregistered the manager no longer hears of a world teardown.
  Clear();
}

// A component already listed is not entered twice, so one Remove is enough to drop it.
void VDirectingOfDropMeshComponentManager::Add(VDirectingOfDropMeshComponent* pComponent) { m_Components.AddUnique(pComponent); }

void VDirectingOfDropMeshComponentManager::Remove(VDirectingOfDropMeshComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the collection's reference
}

void VDirectingOfDropMeshComponentManager::Clear() { m_Components.Clear(); }

void VDirectingOfDropMeshComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) Clear();
}
