/*
 * Keeps the lists in a vector and maps each lower-cased name to its position there. Positions stay
 * valid when the vector grows, whereas a pointer from Find may not outlive a Set that adds a name.
 */
#include "Components/CharacterParticle/VParticleEventDictionary.h"

#include <cctype>

std::string VParticleEventDictionary::Key(const char* name) {
  std::string key = name ? name : "";
  for (char& c : key) c = (char)std::tolower((unsigned char)c);
  return key;
}

const VParticleEventDictionary::EventList* VParticleEventDictionary::Find(const char* name) const {
  auto it = m_Index.find(Key(name));
  return it == m_Index.end() ? nullptr : &m_Entries[it->second].second;
}

VParticleEventDictionary::EventList* VParticleEventDictionary::Find(const char* name) {
  auto it = m_Index.find(Key(name));
  return it == m_Index.end() ? nullptr : &m_Entries[it->second].second;
}

int VParticleEventDictionary::Set(const char* name, const EventList& list) { return Set(name, EventList(list)); }

int VParticleEventDictionary::Set(const char* name, EventList&& list) {
  // The size is the index a new name would take: with two entries it gets 2, where the append then
  // puts it. For a known name emplace changes nothing and yields the old index.
  auto [it, added] = m_Index.emplace(Key(name), m_Entries.size());
  if (added) m_Entries.emplace_back(VString(name ? name : ""), std::move(list));
  else m_Entries[it->second].second = std::move(list);
  return (int)it->second;
}

void VParticleEventDictionary::Clear() {
  m_Entries.clear();
  m_Index.clear();
}
