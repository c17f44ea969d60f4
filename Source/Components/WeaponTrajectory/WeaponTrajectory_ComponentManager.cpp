/*
 * Passes the late scene update on to each registered weapon trajectory, together with the
 * animation time its ribbon is sampled at. One handler receives both engine events and tells them
 * apart by their sender. RegisterCallbacks has to run before anything is updated;
 * DeregisterCallbacks undoes it and drops the components.
 */
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"

#include "Characters/CAttachItem.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

WeaponTrajectory_ComponentManager& WeaponTrajectory_ComponentManager::GlobalManager() {
  static VLibraryStatic<WeaponTrajectory_ComponentManager> s_Manager;
  return *s_Manager;
}

WeaponTrajectory_ComponentManager::~WeaponTrajectory_ComponentManager() { m_Components.Clear(); }

void WeaponTrajectory_ComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void WeaponTrajectory_ComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  m_Components.Clear();
}

void WeaponTrajectory_ComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // The world's de-initialisation changes nothing: the components leave with their owners.
  if (!pData || pData->m_pSender != &Vision::Callbacks.OnPerFrameSceneUpdateLate) return;
  // An update may add or remove components, or take the manager off (ForEach).
  m_Components.ForEach([](WeaponTrajectoryComponent* c) {
    if (!c->GetOwner()) return;
    // An owner that is not a CAttachItem casts to null; its component is still updated, with time
    // 0 on every frame.
    CAttachItem* item = vdynamic_cast<CAttachItem>(c->GetOwner());
    c->UpdateTrajectory(item ? item->GetAnimSequenceTime() : 0.0f);
  });
}
