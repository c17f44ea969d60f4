#include "Base/VTypedObject.h"

#include "Base/IVariableOwner.h"

#include <algorithm>
#include <strings.h>

namespace {
std::vector<VType*>& Registry() {
  static std::vector<VType*> s_types;
  return s_types;
}
}  // namespace

IVariableOwner* VTypedObject::GetVariableOwner() { return dynamic_cast<IVariableOwner*>(this); }

VType VTypedObject::classVTypedObject("VTypedObject", nullptr, nullptr, nullptr, (int)sizeof(VTypedObject));

VType::VType(const char* className, VType* baseClass, VCreateObjectFunc create, VModule* module, int objectSize)
    : m_lpszClassName(className), m_pBaseClass(baseClass), m_pfnCreateObject(create), m_pModule(module), m_iObjectSize(objectSize) {
  Registry().push_back(this);
}

VType::~VType() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool VType::IsDerivedFrom(const VType* other) const {
  for (const VType* t = this; t; t = t->m_pBaseClass)
    if (t == other) return true;
  return false;
}

VType* VType::FindType(const char* className) {
  if (!className) return nullptr;
  // The newest record wins, so a class registered by a later module shadows the engine's.
  auto& r = Registry();
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (strcasecmp((*it)->m_lpszClassName, className) == 0) return *it;
  return nullptr;
}

const std::vector<VType*>& VType::GetAllTypes() { return Registry(); }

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
