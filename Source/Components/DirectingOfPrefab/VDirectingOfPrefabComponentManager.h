// Ticks the prefab directing components every frame, releases their segments when
// the world is torn down and follows the editor's play mode.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

class VDirectingOfPrefabComponent;

class V_EXPORT VDirectingOfPrefabComponentManager : public IVisCallbackHandler_cl {
 public:
  static VDirectingOfPrefabComponentManager& GlobalManager();
  VDirectingOfPrefabComponentManager() = default;
  ~VDirectingOfPrefabComponentManager() override;
  VDirectingOfPrefabComponentManager(const VDirectingOfPrefabComponentManager&) = delete;
  VDirectingOfPrefabComponentManager& operator=(const VDirectingOfPrefabComponentManager&) = delete;

  void RegisterCallbacks();
  void DeregisterCallbacks();
  void Add(VDirectingOfPrefabComponent* pComponent);
  void Remove(VDirectingOfPrefabComponent* pComponent);
  bool Contains(const VDirectingOfPrefabComponent* pComponent) const;
  int GetCount() const { return (int)m_Components.size(); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<VSmartPtr<VDirectingOfPrefabComponent>> m_Components;
};
