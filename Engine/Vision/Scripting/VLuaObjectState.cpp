#include "Vision/Scripting/VLuaObjectState.h"

#include <unordered_map>

#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

namespace {
struct Entry {
  VWeakRef<VisTypedEngineObject_cl> m_Object;
  VLuaRecordedObjectState m_State;
};
struct Table {
  std::unordered_map<const void*, Entry> m_Entries;
  size_t m_iSweepAt = 64;
  // Drops the entries of objects that went, when the table has doubled since the last sweep.
  void SweepIfGrown() {
    if (m_Entries.size() < m_iSweepAt) return;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
      it = it->second.m_Object.Get() ? std::next(it) : m_Entries.erase(it);
    m_iSweepAt = m_Entries.size() * 2 + 64;
  }
};
Table& GetTable() {
  static Table s;
  return s;
}
}  // namespace

namespace VLuaObjectState {
const VLuaRecordedObjectState* Find(const VisTypedEngineObject_cl* pObject) {
  if (!pObject) return nullptr;
  Table& t = GetTable();
  auto it = t.m_Entries.find(pObject);
  // An object made later at the address of one that went is not the old one.
  if (it == t.m_Entries.end() || it->second.m_Object.Get() != pObject) return nullptr;
  return &it->second.m_State;
}

VLuaRecordedObjectState& Get(VisTypedEngineObject_cl* pObject) {
  Table& t = GetTable();
  auto it = t.m_Entries.find(pObject);
  if (it != t.m_Entries.end() && it->second.m_Object.Get() != pObject) {
    t.m_Entries.erase(it);
    it = t.m_Entries.end();
  }
  if (it == t.m_Entries.end()) {
    t.SweepIfGrown();
    it = t.m_Entries.emplace(pObject, Entry{}).first;
    it->second.m_Object = pObject;
  }
  return it->second.m_State;
}

size_t GetCount() { return GetTable().m_Entries.size(); }
}  // namespace VLuaObjectState
