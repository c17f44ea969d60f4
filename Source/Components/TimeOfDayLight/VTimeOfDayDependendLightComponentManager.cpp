/*
 * Holds the attached time-of-day components and passes engine events on to them. Components enter
 * and leave through their SetOwner; a finished scene load makes them remember their owners'
 * bitmasks, and each late frame update hands them the current day time. The end of the world and
 * deregistering both empty the collection.
 */
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"

#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VTimeOfDayDependendLightComponentManager& VTimeOfDayDependendLightComponentManager::GlobalManager() {
  static VLibraryStatic<VTimeOfDayDependendLightComponentManager> s_Manager;
  return *s_Manager;
}

VTimeOfDayDependendLightComponentManager::~VTimeOfDayDependendLightComponentManager() { m_Components.Clear(); }

void VTimeOfDayDependendLightComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VTimeOfDayDependendLightComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  // Lets go of the components as well, so none is held by the manager once it no longer gets
  // callbacks.
  Clear();
}

// Adding only once matters because SetOwner calls this for any non-null owner, including a second
// one in a row.
void VTimeOfDayDependendLightComponentManager::Add(VTimeOfDayDependendLightComponent* pComponent) { m_Components.AddUnique(pComponent); }

void VTimeOfDayDependendLightComponentManager::Remove(VTimeOfDayDependendLightComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the collection's reference
}

void VTimeOfDayDependendLightComponentManager::Clear() { m_Components.Clear(); }

void VTimeOfDayDependendLightComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    IVTimeOfDay* day = Vision::Renderer.GetTimeOfDayHandler();
    // Without a time-of-day handler the lights keep the bitmask they last had.
    if (!day) return;
    // Read once, so all components of a frame decide by the same time.
    const float t = day->GetDayTime();
    m_Components.ForEach([t](VTimeOfDayDependendLightComponent* c) { c->Apply(t); });
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished) {
    m_Components.ForEach([](VTimeOfDayDependendLightComponent* c) { c->Init(); });
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
  }
}
