// Ticks the prefab directing components every frame, releases their segments when
// the world is torn down and follows the editor's play mode. A component's step may
// run the scene script, which may add or remove components: the walks survive it (a
// component removed meanwhile is not called, one added waits for the next walk).
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VReentrantList.h"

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
  int GetCount() const { return m_Components.GetCount(); }
  void Clear();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VReentrantList<VDirectingOfPrefabComponent, VSmartPtr<VDirectingOfPrefabComponent>> m_Components;
};
