// Runs the weapon trajectories every frame, late in the scene update, with the
// animation time of the character that carries each weapon.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class WeaponTrajectoryComponent;

class V_EXPORT WeaponTrajectory_ComponentManager : public IVisCallbackHandler_cl {
 public:
  static WeaponTrajectory_ComponentManager& GlobalManager();
  WeaponTrajectory_ComponentManager() = default;
  ~WeaponTrajectory_ComponentManager() override;
  WeaponTrajectory_ComponentManager(const WeaponTrajectory_ComponentManager&) = delete;
  WeaponTrajectory_ComponentManager& operator=(const WeaponTrajectory_ComponentManager&) = delete;

  void RegisterCallbacks();
  // Also lets every component go.
  void DeregisterCallbacks();
  VRefCountedCollection<WeaponTrajectoryComponent>& GetCollection() { return m_Components; }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<WeaponTrajectoryComponent> m_Components;
};
