// Holds every animation-trigger component that has an owner and drives them from
// the engine's scene callbacks: components initialise when a scene has loaded,
// de-initialise when it unloads (the sound tables and sampling files go with it),
// and show their pending attack scopes every frame. Its walks survive code that adds
// or removes components meanwhile (one removed is not called, one added waits).
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VReentrantList.h"

class AnimationTriggerDetectorComponent;

class V_EXPORT AnimationTriggerDetectorComponentManager : public IVisCallbackHandler_cl {
 public:
  static AnimationTriggerDetectorComponentManager& GlobalManager();
  AnimationTriggerDetectorComponentManager();
  ~AnimationTriggerDetectorComponentManager() override;
  AnimationTriggerDetectorComponentManager(const AnimationTriggerDetectorComponentManager&) = delete;
  AnimationTriggerDetectorComponentManager& operator=(const AnimationTriggerDetectorComponentManager&) = delete;

  // The engine callbacks the plug-in hooks the manager on, and takes it off again.
  void RegisterCallbacks();
  void DeregisterCallbacks();

  // One reference per component; a component is listed once.
  void Add(AnimationTriggerDetectorComponent* pComponent);
  void Remove(AnimationTriggerDetectorComponent* pComponent);
  int GetCount() const { return m_Components.GetCount(); }
  AnimationTriggerDetectorComponent* Get(int i) const;
  bool Contains(const AnimationTriggerDetectorComponent* pComponent) const;

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  // The sound tables and the sampling files of the scene go.
  static void ClearSceneCaches();

  VReentrantList<AnimationTriggerDetectorComponent, VSmartPtr<AnimationTriggerDetectorComponent>> m_Components;
};
