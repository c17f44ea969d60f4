#include "Base/VResourceManager.h"

#include <algorithm>

#include "Base/VPathHelper.h"
#include "Base/VResourceSystem.h"

VResourceManager::VResourceManager(const char* name, int flags, int limit) : m_sName(name), m_iFlags(flags), m_iLimit(limit) {}

VResourceManager::~VResourceManager() {
  VResourceSystem::DeregisterManager(this);
  DeleteAllResources();
}

VManagedResource* VResourceManager::GetResourceByName(const char* name) const {
  if (!name) return nullptr;
  for (VManagedResource* r : m_Resources)
    if (VPathHelper::ComparePaths(r->GetFilename(), name)) return r;
  return nullptr;
}

namespace {
// One leading separator goes, unless it starts a network path ("\\\\server").
const char* WithoutLeadingSeparator(const char* p) {
  return ((p[0] == '\\' || p[0] == '/') && p[1] != '\\') ? p + 1 : p;
}
}  // namespace

VManagedResource* VResourceManager::FindResourceByPath(const char* path) const {
  if (!path || !*path) return nullptr;
  const char* wanted = WithoutLeadingSeparator(path);
  for (VManagedResource* r : m_Resources)
    if (VPathHelper::ComparePaths(WithoutLeadingSeparator(r->GetFilename()), wanted)) return r;
  return nullptr;
}

bool VResourceManager::AddResource(VManagedResource* pRes) {
  if (!pRes) return false;
  if (std::find(m_Resources.begin(), m_Resources.end(), pRes) != m_Resources.end()) return false;
  if (pRes->m_pParentManager && pRes->m_pParentManager != this &&
      std::find(pRes->m_pParentManager->m_Resources.begin(), pRes->m_pParentManager->m_Resources.end(), pRes) !=
          pRes->m_pParentManager->m_Resources.end())
    return false;
  if (FindEqualResource(pRes)) return false;
  pRes->m_pParentManager = this;
  pRes->AddRef();
  m_Resources.push_back(pRes);
  return true;
}

void VResourceManager::Detach(VManagedResource* pRes, bool unload) {
  // Detach first: releasing the last reference destroys the resource, whose
  // destructor must not come back into this manager.
  pRes->m_pParentManager = nullptr;
  if (unload) pRes->DoUnload();
  pRes->Release();
}

bool VResourceManager::RemoveResource(VManagedResource* pRes) {
  auto it = std::find(m_Resources.begin(), m_Resources.end(), pRes);
  if (it == m_Resources.end()) return false;
  m_Resources.erase(it);
  Detach(pRes, pRes->GetRefCount() == 1);
  return true;
}

VManagedResource* VResourceManager::LoadResource(const char* name) {
  if (!name || !*name) return nullptr;
  if (VManagedResource* r = GetResourceByName(name)) {
    r->UpdateTimeStamp();
    return r;
  }
  VManagedResource* r = CreateResource(name);
  if (!r) return nullptr;
  if (std::find(m_Resources.begin(), m_Resources.end(), r) == m_Resources.end() && !AddResource(r)) {
    // The new resource could not be kept (a name clash after CreateResource renamed it).
    if (r->GetRefCount() == 0) delete r;
    return nullptr;
  }
  return r;
}

VManagedResource* VResourceManager::LoadResourceByPath(const char* path) {
  if (VManagedResource* r = FindResourceByPath(path)) {
    if (!r->EnsureLoaded()) return nullptr;
    r->UpdateTimeStamp();
    return r;
  }
  VManagedResource* r = path && *path ? CreateResource(path) : nullptr;
  if (!r) return nullptr;
  if (std::find(m_Resources.begin(), m_Resources.end(), r) == m_Resources.end() && !AddResource(r)) {
    if (r->GetRefCount() == 0) delete r;
    return nullptr;
  }
  return r;
}

int VResourceManager::DeleteAllResources() {
  std::vector<VManagedResource*> all;
  all.swap(m_Resources);
  for (VManagedResource* r : all) Detach(r, true);
  return (int)all.size();
}

int VResourceManager::PurgeUnusedResources() {
  int count = 0;
  for (size_t i = 0; i < m_Resources.size();) {
    VManagedResource* r = m_Resources[i];
    if (r->GetRefCount() <= 1 && CanPurge(r)) {
      m_Resources.erase(m_Resources.begin() + (std::ptrdiff_t)i);
      Detach(r, true);
      ++count;
    } else {
      ++i;
    }
  }
  return count;
}

void VResourceManager::ForgetResource(VManagedResource* pRes) {
  m_Resources.erase(std::remove(m_Resources.begin(), m_Resources.end(), pRes), m_Resources.end());
}
