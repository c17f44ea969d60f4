// Lists of particle events by name (an animation or an event group), looked up
// without regard to letter case, kept in the order the names were first stored.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Base/VBase.h"
#include "Base/VString.h"
#include "Components/CharacterParticle/VCharacterParticleDataInfo_t.h"

class V_EXPORT VParticleEventDictionary {
 public:
  typedef std::vector<VCharacterParticleDataInfo_t> EventList;

  // The list under the name (any letter case), or null.
  const EventList* Find(const char* name) const;
  EventList* Find(const char* name);
  // Stores a copy under the name, replacing a list of the same name (any letter
  // case, which keeps its place and its first spelling); answers its index.
  int Set(const char* name, const EventList& list);
  int Set(const char* name, EventList&& list);

  int GetCount() const { return (int)m_Entries.size(); }
  const VString& GetName(int i) const { return m_Entries[(size_t)i].first; }
  const EventList& GetList(int i) const { return m_Entries[(size_t)i].second; }
  EventList& GetList(int i) { return m_Entries[(size_t)i].second; }
  bool IsEmpty() const { return m_Entries.empty(); }
  void Clear();

 private:
  static std::string Key(const char* name);
  std::vector<std::pair<VString, EventList>> m_Entries;
  std::map<std::string, size_t> m_Index;  // lower-case name -> entry
};
