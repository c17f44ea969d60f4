// Updates the playing collision animations every frame and lets them all go
// with the world.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class CollisionAnimationComponent;

class V_EXPORT CollisionAnimation_ComponentManager : public IVisCallbackHandler_cl {
 public:
  static CollisionAnimation_ComponentManager& GlobalManager();
  CollisionAnimation_ComponentManager() = default;
  ~CollisionAnimation_ComponentManager() override;
  CollisionAnimation_ComponentManager(const CollisionAnimation_ComponentManager&) = delete;
  CollisionAnimation_ComponentManager& operator=(const CollisionAnimation_ComponentManager&) = delete;

  void RegisterCallbacks();
  // Also lets every component go.
  void DeregisterCallbacks();
  VRefCountedCollection<CollisionAnimationComponent>& GetCollection() { return m_Components; }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<CollisionAnimationComponent> m_Components;
};
