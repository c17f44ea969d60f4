#include "Components/Destruction/VDestructionComponentManager.h"

#include <algorithm>

#include "Components/Destruction/VDestructionComponent.h"
#include "Vision/Vision.h"

VDestructionComponentManager& VDestructionComponentManager::GlobalManager() {
  static VDestructionComponentManager s_Manager;
  return s_Manager;
}

VDestructionComponentManager::~VDestructionComponentManager() { m_Components.clear(); }

void VDestructionComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VDestructionComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Clear();
}

void VDestructionComponentManager::Add(VDestructionComponent* pComponent) {
  if (!pComponent) return;
  for (const auto& c : m_Components)
    if (c.GetPtr() == pComponent) return;
  m_Components.emplace_back(pComponent);
}

void VDestructionComponentManager::Remove(VDestructionComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  VSmartPtr<VDestructionComponent> keep = std::move(*it);
  m_Components.erase(it);
}

void VDestructionComponentManager::Clear() {
  std::vector<VSmartPtr<VDestructionComponent>> gone;
  gone.swap(m_Components);
}

void VDestructionComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
    return;
  }
  // A tick or Init may take a component out of the list: walk a copy.
  std::vector<VSmartPtr<VDestructionComponent>> components = m_Components;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    const float dt = Vision::GetTimer()->GetTimeDifference();
    for (const auto& c : components) c->Tick(dt);
  } else if (pData->m_pSender == &Vision::Callbacks.OnSceneLoadFinished) {
    for (const auto& c : components) c->Init();
  }
}
