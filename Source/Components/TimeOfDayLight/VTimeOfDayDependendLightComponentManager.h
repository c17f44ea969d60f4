// Applies the time of day to every time-of-day light each frame (after the
// entities think), takes their bitmasks when a scene has loaded, and lets them go
// with the world.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class VTimeOfDayDependendLightComponent;

class V_EXPORT VTimeOfDayDependendLightComponentManager : public IVisCallbackHandler_cl {
 public:
  static VTimeOfDayDependendLightComponentManager& GlobalManager();
  VTimeOfDayDependendLightComponentManager() = default;
  ~VTimeOfDayDependendLightComponentManager() override;
  VTimeOfDayDependendLightComponentManager(const VTimeOfDayDependendLightComponentManager&) = delete;
  VTimeOfDayDependendLightComponentManager& operator=(const VTimeOfDayDependendLightComponentManager&) = delete;

  void RegisterCallbacks();
  void DeregisterCallbacks();
  void Add(VTimeOfDayDependendLightComponent* pComponent);
  void Remove(VTimeOfDayDependendLightComponent* pComponent);
  int GetCount() const { return m_Components.Count(); }
  bool Contains(const VTimeOfDayDependendLightComponent* pComponent) const { return m_Components.Contains(pComponent); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VTimeOfDayDependendLightComponent> m_Components;
};
