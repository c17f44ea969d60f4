#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"

#include <algorithm>

#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Vision/Vision.h"

VDirectingOfDropMeshComponentManager& VDirectingOfDropMeshComponentManager::GlobalManager() {
  static VDirectingOfDropMeshComponentManager s_Manager;
  return s_Manager;
}

VDirectingOfDropMeshComponentManager::~VDirectingOfDropMeshComponentManager() { m_Components.clear(); }

void VDirectingOfDropMeshComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VDirectingOfDropMeshComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Clear();
}

void VDirectingOfDropMeshComponentManager::Add(VDirectingOfDropMeshComponent* pComponent) {
  if (!pComponent) return;
  for (const auto& c : m_Components)
    if (c.GetPtr() == pComponent) return;
  m_Components.emplace_back(pComponent);
}

void VDirectingOfDropMeshComponentManager::Remove(VDirectingOfDropMeshComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  VSmartPtr<VDirectingOfDropMeshComponent> keep = std::move(*it);
  m_Components.erase(it);
}

void VDirectingOfDropMeshComponentManager::Clear() {
  std::vector<VSmartPtr<VDirectingOfDropMeshComponent>> gone;
  gone.swap(m_Components);
}

void VDirectingOfDropMeshComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) Clear();
}
