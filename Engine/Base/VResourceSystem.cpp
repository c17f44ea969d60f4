/*
 * Keeps the managers in one list in registration order, which lookups walk from the front. The
 * list holds plain pointers and owns nothing, so a manager has to leave before it is destroyed;
 * VResourceManager's destructor calls DeregisterManager first for that reason.
 */
#include "Base/VResourceSystem.h"

#include <strings.h>

#include "Base/VResourceManager.h"

namespace {
struct Entry {
  VResourceManager* m_pManager;
  VColorRef m_Color;
};
// Never destroyed: managers that are globals of other libraries leave it during
// static destruction, in an order nobody controls.
std::vector<Entry>& Managers() {
  static std::vector<Entry>* s_pManagers = new std::vector<Entry>();
  return *s_pManagers;
}
}  // namespace

bool VResourceSystem::RegisterManager(VResourceManager* pManager, VColorRef displayColor) {
  if (!pManager || IsRegistered(pManager)) return false;
  Managers().push_back({pManager, displayColor});
  return true;
}

bool VResourceSystem::DeregisterManager(VResourceManager* pManager) {
  auto& m = Managers();
  for (auto it = m.begin(); it != m.end(); ++it)
    if (it->m_pManager == pManager) {
      // Later entries move down one place, so an index used with GetManager may then name another
      // manager.
      m.erase(it);
      return true;
    }
  return false;
}

bool VResourceSystem::IsRegistered(const VResourceManager* pManager) {
  for (const Entry& e : Managers())
    if (e.m_pManager == pManager) return true;
  return false;
}

VResourceManager* VResourceSystem::FindManager(const char* name) {
  if (!name) return nullptr;
  // Registration compares pointers, not names: of two managers with the same name, the one
  // registered first is found.
  for (const Entry& e : Managers())
    if (strcasecmp(e.m_pManager->GetManagerName(), name) == 0) return e.m_pManager;
  return nullptr;
}

int VResourceSystem::GetManagerCount() { return (int)Managers().size(); }

VResourceManager* VResourceSystem::GetManager(int i) {
  auto& m = Managers();
  return i >= 0 && i < (int)m.size() ? m[(size_t)i].m_pManager : nullptr;
}

VColorRef VResourceSystem::GetDisplayColor(const VResourceManager* pManager) {
  for (const Entry& e : Managers())
    if (e.m_pManager == pManager) return e.m_Color;
  // An unregistered manager gets the same colour as one registered without a colour.
  return VColorRef(255, 255, 255, 255);
}
