/*
 * Holds the shared collection that morphing components enter and leave through their own SetOwner;
 * it does no per-frame work and only empties the collection, on destruction or on a world
 * de-initialisation callback.
 */
#include "Components/Morphing/VMorphingDeformer_ComponentManager.h"

#include "Components/Morphing/VMorphingDeformerComponent.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VMorphingDeformer_ComponentManager& VMorphingDeformer_ComponentManager::GlobalManager() {
  static VLibraryStatic<VMorphingDeformer_ComponentManager> s_Manager;
  return *s_Manager;
}

VMorphingDeformer_ComponentManager::~VMorphingDeformer_ComponentManager() { m_Components.Clear(); }

void VMorphingDeformer_ComponentManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) m_Components.Clear();
}
