/*
 * Keeps the list of prefab directing components and passes engine events on to them. Components
 * enter through Add when they get an owner or their status property changes, and leave through
 * Remove when they lose it. OnHandleCallback picks the action by the sender: a tick per frame, a
 * release of instances when the world ends, and a restart or a forgetting of segments when the
 * editor changes mode.
 */
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"

#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VDirectingOfPrefabComponentManager& VDirectingOfPrefabComponentManager::GlobalManager() {
  static VLibraryStatic<VDirectingOfPrefabComponentManager> s_Manager;
  return *s_Manager;
}

VDirectingOfPrefabComponentManager::~VDirectingOfPrefabComponentManager() { m_Components.Clear(); }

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
  // Comes after the unsubscribing, so no event reaches a manager that has let go of its
  // components.
  Clear();
}

void VDirectingOfPrefabComponentManager::Add(VDirectingOfPrefabComponent* pComponent) { m_Components.Add(pComponent); }

bool VDirectingOfPrefabComponentManager::Contains(const VDirectingOfPrefabComponent* pComponent) const {
  return m_Components.Contains(pComponent);
}

void VDirectingOfPrefabComponentManager::Remove(VDirectingOfPrefabComponent* pComponent) { m_Components.Remove(pComponent); }

void VDirectingOfPrefabComponentManager::Clear() { m_Components.Clear(); }

void VDirectingOfPrefabComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    const float dt = Vision::GetTimer()->GetTimeDifference();
    m_Components.ForEach([dt](VDirectingOfPrefabComponent* c) { c->Tick(dt); });
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    // The instances must go before Clear, since the list is the only way from here to the
    // components. In the editor ReleaseInstances does nothing.
    m_Components.ForEach([](VDirectingOfPrefabComponent* c) { c->ReleaseInstances(); });
    Clear();
  } else if (pData->m_pSender == &Vision::Callbacks.OnEditorModeChanged) {
    if (!Vision::Editor.IsInEditor()) return;
    const int mode = static_cast<VisEditorModeChangedDataObject_cl*>(pData)->m_eNewMode;
    m_Components.ForEach([mode](VDirectingOfPrefabComponent* c) {
      // Mode 0 drops the references to the segments without disposing of them. Modes 1 to 3 apply
      // the current status again, which restarts its timer and spawns a first segment if A is
      // gone; SetStatus ignores the call unless the editor is animating or playing.
      if (mode == 0) c->ForgetSegments();
      else if (mode >= 1 && mode <= 3) c->SetStatus(c->GetStatus());
    });
  }
}
