#include "Base/VTypedObject.h"

#include "Base/IVariableOwner.h"
#include "Base/VModule.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>

namespace {
// Class names compared and hashed without regard to letter case.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    size_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ (size_t)tolower(c)) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
  }
};

struct TypeRegistry {
  std::vector<VType*> m_Types;
  // Answers of FindType by name (null for unknown names); emptied whenever a type or a module
  // comes or goes.
  std::unordered_map<std::string, VType*, NoCaseHash, NoCaseEqual> m_ByName;
};

TypeRegistry& Registry() {
  static TypeRegistry s_registry;
  return s_registry;
}

// Names remembered at most; unknown names asked for in bulk must not grow it without end.
constexpr size_t kMaxRememberedNames = 4096;
}  // namespace

IVariableOwner* VTypedObject::GetVariableOwner() { return dynamic_cast<IVariableOwner*>(this); }

VType VTypedObject::classVTypedObject("VTypedObject", nullptr, nullptr, nullptr, (int)sizeof(VTypedObject));

VType::VType(const char* className, VType* baseClass, VCreateObjectFunc create, VModule* module, int objectSize)
    : m_lpszClassName(className), m_pBaseClass(baseClass), m_pfnCreateObject(create), m_pModule(module), m_iObjectSize(objectSize) {
  TypeRegistry& r = Registry();
  r.m_Types.push_back(this);
  r.m_ByName.clear();
}

VType::~VType() {
  TypeRegistry& r = Registry();
  r.m_Types.erase(std::remove(r.m_Types.begin(), r.m_Types.end(), this), r.m_Types.end());
  r.m_ByName.clear();
}

bool VType::IsDerivedFrom(const VType* other) const {
  for (const VType* t = this; t; t = t->m_pBaseClass)
    if (t == other) return true;
  return false;
}

VType* VType::FindType(const char* className) {
  if (!className) return nullptr;
  TypeRegistry& r = Registry();
  const std::string_view name(className);
  auto known = r.m_ByName.find(name);
  if (known != r.m_ByName.end()) return known->second;
  // The newest record wins, so a class registered by a later module shadows the engine's. A
  // record of a plug-in's module that is no longer registered (the plug-in was unloaded and its
  // library stays mapped) gives way to an older record of a registered module: loaded again
  // from another file, a plug-in makes its own classes, not those of the copy that went. It
  // answers only when no other record has the name (a library linked and never loaded as a
  // plug-in registers no module).
  VType* found = nullptr;
  VType* newest = nullptr;
  for (auto it = r.m_Types.rbegin(); it != r.m_Types.rend(); ++it)
    if (strcasecmp((*it)->m_lpszClassName, className) == 0) {
      if (!newest) newest = *it;
      const VModule* module = (*it)->m_pModule;
      if (!module || module == &GetEngineModule() || VModuleManager::IsRegistered(module)) {
        found = *it;
        break;
      }
    }
  if (!found) found = newest;
  if (r.m_ByName.size() >= kMaxRememberedNames) r.m_ByName.clear();
  r.m_ByName.emplace(name, found);
  return found;
}

void VType::ModulesChanged() { Registry().m_ByName.clear(); }

const std::vector<VType*>& VType::GetAllTypes() { return Registry().m_Types; }

VTypedObject* VType::CreateObjectByName(const char* className) {
  VType* t = FindType(className);
  return t ? t->CreateInstance() : nullptr;
}

bool VTypedObject::IsOfType(const VType* type) const { return type && GetTypeId()->IsDerivedFrom(type); }

bool VTypedObject::IsOfType(const char* className) const {
  for (const VType* t = GetTypeId(); t; t = t->m_pBaseClass)
    if (strcasecmp(t->m_lpszClassName, className ? className : "") == 0) return true;
  return false;
}
