/*
 * Passes three engine callbacks on to the attached destruction components: the frame update
 * becomes Tick, a finished scene load becomes Init, and the end of the world empties the list.
 * Components enter and leave the list through their SetOwner. Nothing is ticked until
 * RegisterCallbacks has run.
 */
#include "Components/Destruction/VDestructionComponentManager.h"

#include "Components/Destruction/VDestructionComponent.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VDestructionComponentManager& VDestructionComponentManager::GlobalManager() {
  static VLibraryStatic<VDestructionComponentManager> s_Manager;
  return *s_Manager;
}

VDestructionComponentManager::~VDestructionComponentManager() { m_Components.Clear(); }

void VDestructionComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VDestructionComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  // With the callbacks gone the components would no longer be ticked, so the references to them
  // are dropped too.
  Clear();
}

// A component moved straight from one owner to another is added again without a Remove between; a
// second entry would tick it twice per frame.
void VDestructionComponentManager::Add(VDestructionComponent* pComponent) { m_Components.AddUnique(pComponent); }

void VDestructionComponentManager::Remove(VDestructionComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the collection's reference
}

void VDestructionComponentManager::Clear() { m_Components.Clear(); }

void VDestructionComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  // A tick or Init may add or remove components, or take the manager off (ForEach).
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
  } else if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    // Read once, so all components advance by the same step.
    const float dt = Vision::GetTimer()->GetTimeDifference();
    m_Components.ForEach([dt](VDestructionComponent* c) { c->Tick(dt); });
  } else if (pData->m_pSender == &Vision::Callbacks.OnSceneLoadFinished) {
    m_Components.ForEach([](VDestructionComponent* c) { c->Init(); });
  }
}
