/*
 * Builds the editor variable list of a type when a registrar is constructed, hangs it on the type
 * record, and takes it down again when the registrar is destroyed, while one shared vector keeps
 * the registered types in order.
 */
#include "Base/VVarTableRegistrar.h"

#include <algorithm>

#include "Base/VBaseLog.h"

namespace {
// A function-local static is constructed on first use, so a registrar running during static
// initialisation finds the vector ready whichever source file comes first.
std::vector<VType*>& Registered() {
  static std::vector<VType*> s_types;
  return s_types;
}
}  // namespace

const std::vector<VType*>& VVarTableRegistrar::GetRegisteredTypes() { return Registered(); }

VVarTableRegistrar::VVarTableRegistrar(VType* pType, const char* title, int flags, const char* shortName, VVarListBuilderFunc builder)
    : m_pType(pType) {
  // A type record that is not built yet has no name (static storage starts zeroed):
  // the table must follow the record's V_IMPLEMENT_* in the same source file.
  if (!pType || !pType->m_lpszClassName) {
    VBaseLog::Warning("Variable table '%s' set up before its type record", title ? title : "");
    m_pType = nullptr;
    return;
  }
  VisVariableList_cl* list = new VisVariableList_cl(title, flags, shortName);
  // Builders change this shared category as they go; putting it back keeps one table's last
  // category out of variables created afterwards.
  const char* oldCategory = VisVariable_cl::s_szActiveCategory;
  if (builder) builder(list);
  VisVariable_cl::s_szActiveCategory = oldCategory;
  delete pType->m_pVarList;
  pType->m_pVarList = list;
  Registered().push_back(pType);
}

VVarTableRegistrar::~VVarTableRegistrar() {
  if (!m_pType) return;
  DeInit(m_pType, nullptr);
  std::vector<VType*>& types = Registered();
  types.erase(std::remove(types.begin(), types.end(), m_pType), types.end());
}

void VVarTableRegistrar::DeInit(VType* pType, VisVariableList_cl* pList) {
  if (pList) {
    pList->DeleteAllVariables();
    return;
  }
  if (!pType || !pType->m_pVarList) return;
  VisVariableList_cl* own = pType->m_pVarList;
  pType->m_pVarList = nullptr;
  own->DeleteAllVariables();
  delete own;
}
