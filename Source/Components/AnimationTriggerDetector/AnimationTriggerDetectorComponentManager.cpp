/*
 * Passes engine events on to the components that have an owner; SetOwner puts a component on the
 * list here and takes it off again. Each frame the listed components show their pending attack
 * scopes. Before a scene load they give up their action data, and once it has finished they load
 * it again and renumber their attack judgements. The shared sound tables and sampling files are
 * dropped before a load and at world teardown.
 */
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"

#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Plugin/FmodEventLoader.h"
#include "Vision/Vision.h"

AnimationTriggerDetectorComponentManager::AnimationTriggerDetectorComponentManager() = default;

AnimationTriggerDetectorComponentManager::~AnimationTriggerDetectorComponentManager() { m_Components.Clear(); }

void AnimationTriggerDetectorComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

// Has to run before the manager goes: the destructor only empties the list and leaves the four
// registrations in place.
void AnimationTriggerDetectorComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

void AnimationTriggerDetectorComponentManager::Add(AnimationTriggerDetectorComponent* pComponent) { m_Components.Add(pComponent); }

void AnimationTriggerDetectorComponentManager::Remove(AnimationTriggerDetectorComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the list's reference
}

AnimationTriggerDetectorComponent* AnimationTriggerDetectorComponentManager::Get(int i) const { return m_Components.Get(i); }

bool AnimationTriggerDetectorComponentManager::Contains(const AnimationTriggerDetectorComponent* pComponent) const {
  return m_Components.Contains(pComponent);
}

void AnimationTriggerDetectorComponentManager::ClearSceneCaches() {
  GetFmodEventLoader()->Clear();
  AnimationTriggerController::GlobalManager().ClearSamplingFiles();
}

void AnimationTriggerDetectorComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    m_Components.ForEach([](AnimationTriggerDetectorComponent* c) { c->UpdatePendingScopes(); });
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    // Only the list's references go here; DeInit is not called, unlike before a scene load.
    m_Components.Clear();
    ClearSceneCaches();
  } else if (sender == &Vision::Callbacks.OnSceneLoadFinished || sender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    const bool load = sender == &Vision::Callbacks.OnSceneLoadFinished;
    m_Components.ForEach([load](AnimationTriggerDetectorComponent* c) { load ? c->Init() : c->DeInit(); });
    // DeInit has by now dropped each component's sound table pointer, so the tables can go. After
    // a finished load they must stay, because Init has just requested them.
    if (!load) ClearSceneCaches();
  }
}
