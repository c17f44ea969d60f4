/*
 * Maps each character to the entities it was added with, through weak references that are tested
 * before use. Add merges into the character's entry, and Take turns that entry into a list without
 * duplicates and forgets it; both sweep out entries whose character is gone.
 */
#include "Renderer/EntityEffects/VEffectMoverList.h"

#include <algorithm>

namespace {
void AppendOnce(std::vector<VisBaseEntity_cl*>& out, VisBaseEntity_cl* e) {
  if (e && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
}
}  // namespace

void VEffectMoverList::Purge() {
  std::erase_if(m_Entries, [](const Entry_t& e) { return !e.m_Character; });
}

void VEffectMoverList::Add(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  Purge();
  auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry_t& e) { return e.m_Character == pCharacter; });
  if (it == m_Entries.end()) {
    m_Entries.push_back({pCharacter, {}});
    // push_back may move the vector's storage, so the iterator is taken again.
    it = m_Entries.end() - 1;
  }
  std::erase_if(it->m_Entities, [](const VisBaseEntityWeakRef& e) { return !e; });
  // Adding {a, b} and later {b, c} leaves a, b, c; Take with {c, d} then answers a, b, c, d.
  for (VisBaseEntity_cl* e : entities)
    if (e && std::find(it->m_Entities.begin(), it->m_Entities.end(), e) == it->m_Entities.end()) it->m_Entities.emplace_back(e);
}

std::vector<VisBaseEntity_cl*> VEffectMoverList::Take(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  std::vector<VisBaseEntity_cl*> out;
  if (pCharacter) {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry_t& e) { return e.m_Character == pCharacter; });
    if (it != m_Entries.end()) {
      for (const VisBaseEntityWeakRef& e : it->m_Entities) AppendOnce(out, e.Get());
      m_Entries.erase(it);
    }
  }
  for (VisBaseEntity_cl* e : entities) AppendOnce(out, e);
  Purge();
  return out;
}

bool VEffectMoverList::Contains(const VisBaseEntity_cl* pCharacter) const {
  return pCharacter && std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry_t& e) { return e.m_Character.Get() == pCharacter; });
}

// Tests each character because entries of gone ones can stay until the next Add or Take.
int VEffectMoverList::GetCount() const {
  return (int)std::count_if(m_Entries.begin(), m_Entries.end(), [](const Entry_t& e) { return e.m_Character.IsValid(); });
}
