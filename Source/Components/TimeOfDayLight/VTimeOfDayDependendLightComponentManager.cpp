#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"

#include <algorithm>

#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

VTimeOfDayDependendLightComponentManager& VTimeOfDayDependendLightComponentManager::GlobalManager() {
  static VTimeOfDayDependendLightComponentManager s_Manager;
  return s_Manager;
}

VTimeOfDayDependendLightComponentManager::~VTimeOfDayDependendLightComponentManager() { m_Components.clear(); }

void VTimeOfDayDependendLightComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VTimeOfDayDependendLightComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Clear();
}

void VTimeOfDayDependendLightComponentManager::Add(VTimeOfDayDependendLightComponent* pComponent) {
  if (!pComponent) return;
  for (const auto& c : m_Components)
    if (c.GetPtr() == pComponent) return;
  m_Components.emplace_back(pComponent);
}

void VTimeOfDayDependendLightComponentManager::Remove(VTimeOfDayDependendLightComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  VSmartPtr<VTimeOfDayDependendLightComponent> keep = std::move(*it);
  m_Components.erase(it);
}

void VTimeOfDayDependendLightComponentManager::Clear() {
  std::vector<VSmartPtr<VTimeOfDayDependendLightComponent>> gone;
  gone.swap(m_Components);
}

void VTimeOfDayDependendLightComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    IVTimeOfDay* day = Vision::Renderer.GetTimeOfDayHandler();
    if (!day) return;
    const float t = day->GetDayTime();
    for (const auto& c : m_Components) c->Apply(t);
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished) {
    for (const auto& c : m_Components) c->Init();
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
  }
}
