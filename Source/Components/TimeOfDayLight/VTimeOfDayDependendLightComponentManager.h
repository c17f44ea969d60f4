// Applies the time of day to every time-of-day light each frame (after the
// entities think), takes their bitmasks when a scene has loaded, and lets them go
// with the world.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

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
  int GetCount() const { return (int)m_Components.size(); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<VSmartPtr<VTimeOfDayDependendLightComponent>> m_Components;
};
