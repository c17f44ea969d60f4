#include "Base/VisVariableList_cl.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "Base/IVariableOwner.h"
#include "Base/VBaseLog.h"
#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Base/VisVariable_cl.h"

bool VisVariableList_cl::Add(VisVariable_cl* pVar) {
  if (!pVar) return false;
  for (VisVariable_cl* v : m_Vars)
    if (v == pVar) return true;
  for (VisVariable_cl* v : m_Vars)
    if (VString(v->GetName()) == pVar->GetName()) {
      VBaseLog::Warning("Variable list '%s': variable '%s' defined twice", m_sTitle.AsChar(), pVar->GetName());
      VisVariable_cl::DeleteVariable(pVar);
      return false;
    }
  m_Vars.push_back(pVar);
  if ((m_Vars.size()) * 2 > m_NameIndex.size()) {
    // Grown: every name is placed again in a table twice as large.
    m_NameIndex.assign(m_NameIndex.empty() ? 16 : m_NameIndex.size() * 2, 0u);
    for (size_t i = 0; i < m_Vars.size(); ++i) IndexName(i);
  } else {
    IndexName(m_Vars.size() - 1);
  }
  return true;
}

namespace {
const char* NameOf(const VisVariable_cl* v) {
  const char* n = v->GetName();
  return n ? n : "";
}

// FNV-1a over the name's bytes.
size_t NameHash(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = (const unsigned char*)name; *p; ++p) h = (h ^ *p) * 16777619u;
  return h;
}
}  // namespace

void VisVariableList_cl::IndexName(size_t position) {
  const size_t mask = m_NameIndex.size() - 1;
  size_t i = NameHash(NameOf(m_Vars[position])) & mask;
  while (m_NameIndex[i] != 0) i = (i + 1) & mask;
  m_NameIndex[i] = (uint32_t)(position + 1);
}

VisVariable_cl* VisVariableList_cl::FindExact(const char* name) const {
  if (m_NameIndex.empty()) return nullptr;
  const size_t mask = m_NameIndex.size() - 1;
  // Names are unique in a list (Add refuses a second one), so the first equal name in the
  // probe is the list's first exact match.
  for (size_t i = NameHash(name) & mask; m_NameIndex[i] != 0; i = (i + 1) & mask) {
    VisVariable_cl* v = m_Vars[m_NameIndex[i] - 1];
    if (strcmp(NameOf(v), name) == 0) return v;
  }
  return nullptr;
}

VisVariable_cl* VisVariableList_cl::Find(const char* name) const {
  if (!name) return nullptr;
  // The exact name first, then the name in any letter case (compared in place). A name
  // the index does not hold walks the list as a whole.
  if (VisVariable_cl* v = FindExact(name)) return v;
  for (VisVariable_cl* v : m_Vars)
    if (strcmp(NameOf(v), name) == 0) return v;
  for (VisVariable_cl* v : m_Vars)
    if (strcasecmp(NameOf(v), name) == 0) return v;
  return nullptr;
}

void VisVariableList_cl::DeleteAllVariables() {
  for (VisVariable_cl* v : m_Vars) VisVariable_cl::DeleteVariable(v);
  m_Vars.clear();
  m_NameIndex.clear();
}

bool VisVariableList_cl::SetVariable(VTypedObject* pObj, const char* name, const char* value) const {
  VisVariable_cl* var = Find(name);
  if (!pObj || !var || !value) return false;
  if (!var->IsValidValue(value)) return false;
  IVariableOwner* owner = pObj->GetVariableOwner();
  if (!owner) return !var->IsBound() || var->SetValue(pObj, value);
  // The object's hooks are its own code (calls out): they may drop the object, which a
  // reference-counted object survives until the change is done, or rewrite the text the
  // value was given in (an entity's creation properties), so the change reads its own copy.
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VRefCounter> hold(dynamic_cast<VRefCounter*>(pObj));
  call.Hear();
  const std::string text(value);
  if (owner->OnVariableValueChanging(var, text.c_str()) == VCHANGE_REFUSED) return false;
  if (var->IsBound() && !var->SetValue(pObj, text.c_str())) return false;
  owner->OnVariableValueChanged(var, text.c_str());
  return true;
}

bool VisVariableList_cl::GetVariable(VTypedObject* pObj, const char* name, VString& value) const {
  VisVariable_cl* var = Find(name);
  return pObj && var && var->GetValue(pObj, value);
}

bool VisVariableList_cl::ApplyDefaults(VTypedObject* pObj) const {
  if (!pObj) return false;
  bool ok = true;
  for (VisVariable_cl* v : m_Vars) {
    if (!v->IsBound()) continue;
    const char* def = v->GetDefaultValue();
    bool text = v->GetType() == VULPTYPE_VSTRING || v->GetType() == VULPTYPE_FILENAME;
    if (!*def && !text) continue;
    if (!v->SetValue(pObj, def)) {
      VBaseLog::Warning("Variable '%s': default value '%s' is not valid", v->GetName(), def);
      ok = false;
    }
  }
  return ok;
}

VisVariableList_cl* VisVariableList_cl::GetListOfType(const VType* pType) {
  for (const VType* t = pType; t; t = t->m_pBaseClass)
    if (t->m_pVarList) return t->m_pVarList;
  return nullptr;
}

bool VisVariableList_cl::SetObjectVariable(VTypedObject* pObj, const char* name, const char* value) {
  VisVariableList_cl* list = pObj ? GetListOfType(pObj->GetTypeId()) : nullptr;
  return list && list->SetVariable(pObj, name, value);
}

bool VisVariableList_cl::GetObjectVariable(VTypedObject* pObj, const char* name, VString& value) {
  VisVariableList_cl* list = pObj ? GetListOfType(pObj->GetTypeId()) : nullptr;
  return list && list->GetVariable(pObj, name, value);
}

bool VisVariableList_cl::ApplyObjectDefaults(VTypedObject* pObj) {
  VisVariableList_cl* list = pObj ? GetListOfType(pObj->GetTypeId()) : nullptr;
  return list && list->ApplyDefaults(pObj);
}
