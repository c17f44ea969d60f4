#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"

#include <algorithm>

#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/Vision.h"

VDirectingOfPrefabComponentManager& VDirectingOfPrefabComponentManager::GlobalManager() {
  static VDirectingOfPrefabComponentManager s_Manager;
  return s_Manager;
}

VDirectingOfPrefabComponentManager::~VDirectingOfPrefabComponentManager() { m_Components.clear(); }

void VDirectingOfPrefabComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  Vision::Callbacks.OnEditorModeChanged.RegisterCallback(this);
}

void VDirectingOfPrefabComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Vision::Callbacks.OnEditorModeChanged.DeregisterCallback(this);
  Clear();
}

void VDirectingOfPrefabComponentManager::Add(VDirectingOfPrefabComponent* pComponent) {
  if (pComponent && !Contains(pComponent)) m_Components.emplace_back(pComponent);
}

bool VDirectingOfPrefabComponentManager::Contains(const VDirectingOfPrefabComponent* pComponent) const {
  for (const auto& c : m_Components)
    if (c.GetPtr() == pComponent) return true;
  return false;
}

void VDirectingOfPrefabComponentManager::Remove(VDirectingOfPrefabComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  VSmartPtr<VDirectingOfPrefabComponent> keep = std::move(*it);
  m_Components.erase(it);
}

void VDirectingOfPrefabComponentManager::Clear() {
  std::vector<VSmartPtr<VDirectingOfPrefabComponent>> gone;
  gone.swap(m_Components);
}

void VDirectingOfPrefabComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // A component's step may take it (or another) out of the list: walk a copy.
  std::vector<VSmartPtr<VDirectingOfPrefabComponent>> components = m_Components;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    const float dt = Vision::GetTimer()->GetTimeDifference();
    for (const auto& c : components) c->Tick(dt);
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    for (const auto& c : components) c->ReleaseInstances();
    Clear();
  } else if (pData->m_pSender == &Vision::Callbacks.OnEditorModeChanged) {
    if (!Vision::Editor.IsInEditor()) return;
    const int mode = static_cast<VisEditorModeChangedDataObject_cl*>(pData)->m_eNewMode;
    for (const auto& c : components) {
      if (mode == 0) c->ForgetSegments();
      else if (mode >= 1 && mode <= 3) c->SetStatus(c->GetStatus());
    }
  }
}
