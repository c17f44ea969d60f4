// Ticks the destruction components every frame, re-initialises them when a scene
// has loaded and lets them all go when the world is torn down.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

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
  int GetCount() const { return m_Components.Count(); }
  bool Contains(const VDestructionComponent* pComponent) const { return m_Components.Contains(pComponent); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VDestructionComponent> m_Components;
};
