// Holds the drop-mesh components that have an owner and a loaded animation set; lets
// them all go when the world is torn down.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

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
  int GetCount() const { return (int)m_Components.size(); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<VSmartPtr<VDirectingOfDropMeshComponent>> m_Components;
};
