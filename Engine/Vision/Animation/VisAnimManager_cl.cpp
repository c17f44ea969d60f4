/*
 * Interns event texts: a vector gives each text its index, and a map finds the id of a known one.
 */
#include "Vision/Animation/VisAnimManager_cl.h"

#include "Vision/Vision.h"

namespace Vision {
VisAnimManager_cl Animations;
}  // namespace Vision

int VisAnimManager_cl::RegisterEvent(const char* text) {
  if (!text || !*text) return 0;
  auto it = m_Index.find(text);
  if (it != m_Index.end()) return it->second;
  if ((int)m_Strings.size() >= MAX_EVENT_STRINGS) {
    Vision::Error.Warning("Animation event '%s' not registered: the event-string table is full", text);
    return 0;
  }
  // The size before the append is the new index: with two texts stored, the next gets 0x80000002.
  int id = (int)(EVENT_STRING_BIT | (unsigned int)m_Strings.size());
  m_Strings.emplace_back(text);
  m_Index.emplace(text, id);
  return id;
}

const char* VisAnimManager_cl::GetEventString(int id) const {
  // An id of -1 becomes 0x7FFFFFFF here, beyond the table, and yields null.
  size_t index = (size_t)((unsigned int)id & ~EVENT_STRING_BIT);
  return index < m_Strings.size() ? m_Strings[index].AsChar() : nullptr;
}
