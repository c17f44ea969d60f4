// Ticks the destruction components every frame, re-initialises them when a scene
// has loaded and lets them all go when the world is torn down.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

class VDestructionComponent;

class V_EXPORT VDestructionComponentManager : public IVisCallbackHandler_cl {
 public:
  static VDestructionComponentManager& GlobalManager();
  VDestructionComponentManager() = default;
  ~VDestructionComponentManager() override;
  VDestructionComponentManager(const VDestructionComponentManager&) = delete;
  VDestructionComponentManager& operator=(const VDestructionComponentManager&) = delete;

  void RegisterCallbacks();
  void DeregisterCallbacks();
  void Add(VDestructionComponent* pComponent);
  void Remove(VDestructionComponent* pComponent);
  int GetCount() const { return (int)m_Components.size(); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<VSmartPtr<VDestructionComponent>> m_Components;
};
