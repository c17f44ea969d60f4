/*
 * Drives the registered collision animation components from two engine callbacks: the late
 * per-frame scene update advances those that are playing, and the end of the world empties the
 * collection. Components enter and leave the collection through their own SetOwner.
 */
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"

#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

CollisionAnimation_ComponentManager& CollisionAnimation_ComponentManager::GlobalManager() {
  static VLibraryStatic<CollisionAnimation_ComponentManager> s_Manager;
  return *s_Manager;
}

CollisionAnimation_ComponentManager::~CollisionAnimation_ComponentManager() { m_Components.Clear(); }

void CollisionAnimation_ComponentManager::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void CollisionAnimation_ComponentManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  // Cleared even if the world is still there, so no component stays referenced once the callbacks
  // are off.
  m_Components.Clear();
}

void CollisionAnimation_ComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // Both callbacks arrive here, and the sender's address tells them apart.
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    const float dt = Vision::GetTimer()->GetTimeDifference();
    // An update may add or remove components, or take the manager off (ForEach).
    m_Components.ForEach([dt](CollisionAnimationComponent* c) {
      if (c->IsPlaying()) c->Update(dt);
    });
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    m_Components.Clear();
  }
}
