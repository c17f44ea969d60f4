#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"

#include <algorithm>

#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"

VDirectingOfEntityComponentManager& VDirectingOfEntityComponentManager::GlobalManager() {
  static VDirectingOfEntityComponentManager s_Manager;
  return s_Manager;
}

VDirectingOfEntityComponentManager::~VDirectingOfEntityComponentManager() { m_Components.clear(); }

void VDirectingOfEntityComponentManager::RegisterCallbacks() {
  m_iBatchLayer = -1;
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  QuenvarelCallbacks::Callbacks.OnBatchLayer.RegisterCallback(this);
}

void VDirectingOfEntityComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  QuenvarelCallbacks::Callbacks.OnBatchLayer.DeregisterCallback(this);
  Clear();
}

void VDirectingOfEntityComponentManager::Add(VDirectingOfEntityComponent* pComponent) {
  if (!pComponent) return;
  for (const auto& c : m_Components)
    if (c.GetPtr() == pComponent) return;
  m_Components.emplace_back(pComponent);
}

void VDirectingOfEntityComponentManager::Remove(VDirectingOfEntityComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  VSmartPtr<VDirectingOfEntityComponent> keep = std::move(*it);  // the component may go with its last reference
  m_Components.erase(it);
}

VDirectingOfEntityComponent* VDirectingOfEntityComponentManager::Get(int i) const {
  return i >= 0 && i < GetCount() ? m_Components[(size_t)i].GetPtr() : nullptr;
}

void VDirectingOfEntityComponentManager::Clear() {
  std::vector<VSmartPtr<VDirectingOfEntityComponent>> gone;
  gone.swap(m_Components);
}

void VDirectingOfEntityComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    // On a copy: a callback run by a tick may add or remove components.
    const std::vector<VSmartPtr<VDirectingOfEntityComponent>> components = m_Components;
    const float dt = Vision::GetTimer()->GetTimeDifference();
    for (const auto& c : components) c->Tick(dt);
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
  } else if (sender == &QuenvarelCallbacks::Callbacks.OnBatchLayer) {
    m_iBatchLayer = static_cast<VBatchLayerDataObject_cl*>(pData)->m_iBatchLayer;
    const std::vector<VSmartPtr<VDirectingOfEntityComponent>> components = m_Components;
    for (const auto& c : components) c->CheckBatchLayerBitmask(m_iBatchLayer);
  }
}
