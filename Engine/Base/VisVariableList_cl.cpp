#include "Base/VisVariableList_cl.h"

#include <strings.h>

#include <cstring>

#include "Base/IVariableOwner.h"
#include "Base/VBaseLog.h"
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
  return true;
}

VisVariable_cl* VisVariableList_cl::Find(const char* name) const {
  if (!name) return nullptr;
  // The exact name first, then the name in any letter case (compared in place).
  auto nameOf = [](const VisVariable_cl* v) {
    const char* n = v->GetName();
    return n ? n : "";
  };
  for (VisVariable_cl* v : m_Vars)
    if (strcmp(nameOf(v), name) == 0) return v;
  for (VisVariable_cl* v : m_Vars)
    if (strcasecmp(nameOf(v), name) == 0) return v;
  return nullptr;
}

void VisVariableList_cl::DeleteAllVariables() {
  for (VisVariable_cl* v : m_Vars) VisVariable_cl::DeleteVariable(v);
  m_Vars.clear();
}

bool VisVariableList_cl::SetVariable(VTypedObject* pObj, const char* name, const char* value) const {
  VisVariable_cl* var = Find(name);
  if (!pObj || !var || !value) return false;
  if (!var->IsValidValue(value)) return false;
  IVariableOwner* owner = pObj->GetVariableOwner();
  if (owner && owner->OnVariableValueChanging(var, value) == VCHANGE_REFUSED) return false;
  if (var->IsBound() && !var->SetValue(pObj, value)) return false;
  if (owner) owner->OnVariableValueChanged(var, value);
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
