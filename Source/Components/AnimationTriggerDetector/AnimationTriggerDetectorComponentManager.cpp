#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"

#include <algorithm>

#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Plugin/FmodEventLoader.h"
#include "Vision/Vision.h"

AnimationTriggerDetectorComponentManager::AnimationTriggerDetectorComponentManager() = default;

AnimationTriggerDetectorComponentManager::~AnimationTriggerDetectorComponentManager() { m_Components.clear(); }

void AnimationTriggerDetectorComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void AnimationTriggerDetectorComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

void AnimationTriggerDetectorComponentManager::Add(AnimationTriggerDetectorComponent* pComponent) {
  if (pComponent && !Contains(pComponent)) m_Components.emplace_back(pComponent);
}

void AnimationTriggerDetectorComponentManager::Remove(AnimationTriggerDetectorComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
  if (it == m_Components.end()) return;
  // The reference goes after the entry: the component may go with it.
  VSmartPtr<AnimationTriggerDetectorComponent> keep = std::move(*it);
  m_Components.erase(it);
}

AnimationTriggerDetectorComponent* AnimationTriggerDetectorComponentManager::Get(int i) const {
  return i >= 0 && i < GetCount() ? m_Components[(size_t)i].GetPtr() : nullptr;
}

bool AnimationTriggerDetectorComponentManager::Contains(const AnimationTriggerDetectorComponent* pComponent) const {
  return std::any_of(m_Components.begin(), m_Components.end(), [pComponent](const auto& c) { return c.GetPtr() == pComponent; });
}

void AnimationTriggerDetectorComponentManager::ClearSceneCaches() {
  GetFmodEventLoader()->Clear();
  AnimationTriggerController::GlobalManager().ClearSamplingFiles();
}

void AnimationTriggerDetectorComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    for (size_t i = 0; i < m_Components.size(); ++i) m_Components[i]->UpdatePendingScopes();
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    m_Components.clear();
    ClearSceneCaches();
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished || sender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    // Walked on a copy: an init or de-init may add or remove a component.
    const std::vector<VSmartPtr<AnimationTriggerDetectorComponent>> components = m_Components;
    const bool load = sender == &Vision::Callbacks.OnSceneLoadFinished;
    for (const auto& c : components) load ? c->Init() : c->DeInit();
    if (!load) ClearSceneCaches();
  }
}
