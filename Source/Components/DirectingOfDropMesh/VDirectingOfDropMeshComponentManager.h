// Holds the drop-mesh components that have an owner and a loaded animation set; lets
// them all go when the world is torn down.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class VDirectingOfDropMeshComponent;

class V_EXPORT VDirectingOfDropMeshComponentManager : public IVisCallbackHandler_cl {
 public:
  static VDirectingOfDropMeshComponentManager& GlobalManager();
  VDirectingOfDropMeshComponentManager() = default;
  ~VDirectingOfDropMeshComponentManager() override;
  VDirectingOfDropMeshComponentManager(const VDirectingOfDropMeshComponentManager&) = delete;
  VDirectingOfDropMeshComponentManager& operator=(const VDirectingOfDropMeshComponentManager&) = delete;

  void RegisterCallbacks();
  void DeregisterCallbacks();
  void Add(VDirectingOfDropMeshComponent* pComponent);
  void Remove(VDirectingOfDropMeshComponent* pComponent);
  int GetCount() const { return m_Components.Count(); }
  bool Contains(const VDirectingOfDropMeshComponent* pComponent) const { return m_Components.Contains(pComponent); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VDirectingOfDropMeshComponent> m_Components;
};
