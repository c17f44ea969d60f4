// Ticks every directing component that has an owner each frame and relays the
// host's batch layer (hub member 26) to them. A component's step or layer check may
// reach code that adds or removes components: the walks survive it (a component
// removed meanwhile is not called, one added waits for the next frame).
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VReentrantList.h"

class VDirectingOfEntityComponent;

class V_EXPORT VDirectingOfEntityComponentManager : public IVisCallbackHandler_cl {
 public:
  static VDirectingOfEntityComponentManager& GlobalManager();
  VDirectingOfEntityComponentManager() = default;
  ~VDirectingOfEntityComponentManager() override;
  VDirectingOfEntityComponentManager(const VDirectingOfEntityComponentManager&) = delete;
  VDirectingOfEntityComponentManager& operator=(const VDirectingOfEntityComponentManager&) = delete;

  // The engine callbacks and the hub member the manager listens to; the layer starts at -1.
  void RegisterCallbacks();
  void DeregisterCallbacks();

  void Add(VDirectingOfEntityComponent* pComponent);
  void Remove(VDirectingOfEntityComponent* pComponent);
  int GetCount() const { return m_Components.GetCount(); }
  VDirectingOfEntityComponent* Get(int i) const;
  void Clear();
  int GetCurrentBatchLayer() const { return m_iBatchLayer; }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VReentrantList<VDirectingOfEntityComponent, VSmartPtr<VDirectingOfEntityComponent>> m_Components;
  int m_iBatchLayer = -1;
};
