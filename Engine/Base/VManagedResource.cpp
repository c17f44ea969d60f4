#include "Base/VManagedResource.h"

#include "Base/VResourceManager.h"

float VManagedResource::g_fGlobalTime = 0.0f;

VManagedResource::VManagedResource(VResourceManager* pParentManager) : m_pParentManager(pParentManager) {}

VManagedResource::~VManagedResource() {
  // A resource still in its manager (destroyed by other means than the last
  // reference) must not be left behind as a dangling entry.
  if (m_pParentManager) m_pParentManager->ForgetResource(this);
}

bool VManagedResource::EnsureLoaded() {
  if (m_bLoaded) return true;
  m_bLoaded = Reload();
  if (m_bLoaded) UpdateTimeStamp();
  return m_bLoaded;
}

bool VManagedResource::DoReload() {
  if (m_bLoaded) DoUnload();
  m_bLoaded = Reload();
  if (m_bLoaded) UpdateTimeStamp();
  return m_bLoaded;
}

bool VManagedResource::DoUnload() {
  if (!m_bLoaded) return true;
  bool ok = Unload();
  m_bLoaded = false;
  return ok;
}
