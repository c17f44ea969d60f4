// The editor property list of an engine class, kept in its type record
// (VType::m_pVarList). Built at library load by the class's builder function
// (see VisVariableTable.h), in order: the base class's properties first.
// The list owns its variables; whatever is still in it when it is destroyed is
// deleted with it.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VString.h"

class VisVariable_cl;
class VTypedObject;
class VType;

class VBASE_IMPEXP VisVariableList_cl {
 public:
  VisVariableList_cl(const char* title = nullptr, int flags = 0, const char* shortName = nullptr)
      : m_sTitle(title), m_iFlags(flags), m_sShortName(shortName) {}
  ~VisVariableList_cl() { DeleteAllVariables(); }
  VisVariableList_cl(const VisVariableList_cl&) = delete;
  VisVariableList_cl& operator=(const VisVariableList_cl&) = delete;

  const char* GetTitle() const { return m_sTitle.AsChar(); }
  int GetFlags() const { return m_iFlags; }
  const char* GetShortName() const { return m_sShortName.AsChar(); }

  // Takes ownership. A second variable with a name already in the list replaces nothing:
  // it is refused (deleted, false).
  bool Add(VisVariable_cl* pVar);
  int GetCount() const { return (int)m_Vars.size(); }
  VisVariable_cl* GetAt(int i) const { return i >= 0 && i < GetCount() ? m_Vars[(size_t)i] : nullptr; }
  // By name: exact, then ignoring letter case. An exact name is found through an index
  // of the names (a variable's name never changes); any other name walks the list.
  VisVariable_cl* Find(const char* name) const;
  // Empties the list without deleting (the variables must have been deleted
  // with VisVariable_cl::DeleteVariable or be owned elsewhere).
  void Clear() {
    m_Vars.clear();
    m_NameIndex.clear();
  }
  void DeleteAllVariables();

  // Object values by variable name. SetVariable parses the text for the
  // variable's type, asks the object's IVariableOwner hook (a refusal fails the
  // change), writes the member and tells the hook. False for an unknown name, an
  // unparsable value, a refusal or an unbound variable (an unbound variable still
  // goes through the hook and succeeds when it is not refused).
  bool SetVariable(VTypedObject* pObj, const char* name, const char* value) const;
  bool GetVariable(VTypedObject* pObj, const char* name, VString& value) const;
  // Writes every bound variable's default; empty defaults of non-text variables are
  // skipped. Returns false when a default did not parse (the others are applied).
  bool ApplyDefaults(VTypedObject* pObj) const;

  // The list of an object's class: its type record's list, else the nearest base's.
  static VisVariableList_cl* GetListOfType(const VType* pType);
  static bool SetObjectVariable(VTypedObject* pObj, const char* name, const char* value);
  static bool GetObjectVariable(VTypedObject* pObj, const char* name, VString& value);
  static bool ApplyObjectDefaults(VTypedObject* pObj);

 private:
  VString m_sTitle;
  int m_iFlags;
  VString m_sShortName;
  std::vector<VisVariable_cl*> m_Vars;
  // The exact names: open addressing over the list's positions (position + 1; 0 is an
  // empty slot), at most half full. Kept in step by Add, Clear and DeleteAllVariables.
  std::vector<uint32_t> m_NameIndex;
  void IndexName(size_t position);
  VisVariable_cl* FindExact(const char* name) const;
};
