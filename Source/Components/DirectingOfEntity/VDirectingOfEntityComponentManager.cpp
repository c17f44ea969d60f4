/*
 * Holds references to the directing components and drives them from one callback handler.
 * RegisterCallbacks subscribes the manager, and OnHandleCallback tells the events apart by the
 * sender's address: the frame update ticks the components, a batch layer is stored and passed on,
 * and the end of the world empties the list. Deregistering empties it as well, so no component is
 * held past either point.
 */
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"

#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VDirectingOfEntityComponentManager& VDirectingOfEntityComponentManager::GlobalManager() {
  static VLibraryStatic<VDirectingOfEntityComponentManager> s_Manager;
  return *s_Manager;
}

VDirectingOfEntityComponentManager::~VDirectingOfEntityComponentManager() { m_Components.Clear(); }

void VDirectingOfEntityComponentManager::RegisterCallbacks() {
  // A layer left from an earlier registration must not be reported before the first batch layer
  // event, so -1 stands until then.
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

void VDirectingOfEntityComponentManager::Add(VDirectingOfEntityComponent* pComponent) { m_Components.Add(pComponent); }

void VDirectingOfEntityComponentManager::Remove(VDirectingOfEntityComponent* pComponent) {
  m_Components.Remove(pComponent);  // the component may go with the list's reference
}

VDirectingOfEntityComponent* VDirectingOfEntityComponentManager::Get(int i) const { return m_Components.Get(i); }

void VDirectingOfEntityComponentManager::Clear() { m_Components.Clear(); }

void VDirectingOfEntityComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    const float dt = Vision::GetTimer()->GetTimeDifference();
    m_Components.ForEach([dt](VDirectingOfEntityComponent* c) { c->Tick(dt); });
  } else if (sender == &Vision::Callbacks.OnWorldDeInit) {
    Clear();
  } else if (sender == &QuenvarelCallbacks::Callbacks.OnBatchLayer) {
    // The cast holds only because the sender was matched first. The member is set before the walk,
    // so a component that asks GetCurrentBatchLayer during its check already reads the new layer.
    m_iBatchLayer = static_cast<VBatchLayerDataObject_cl*>(pData)->m_iBatchLayer;
    // The walk uses a copy: if a check leads to another batch layer event, the rest of this walk
    // still passes on its own layer.
    const int layer = m_iBatchLayer;
    m_Components.ForEach([layer](VDirectingOfEntityComponent* c) { c->CheckBatchLayerBitmask(layer); });
  }
}
