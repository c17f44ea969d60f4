/*
 * Keeps an ordered list of weak entity references next to a capacity count of its own. Appending
 * raises that capacity through EnsureSize, and removal never lowers it. Gone entities keep their
 * slots, so indices stay put until something is removed, purged or sorted.
 */
#include "Vision/VisEntityCollection_cl.h"

#include <algorithm>
#include <cstring>

VisEntityCollection_cl::VisEntityCollection_cl(int iInitialCapacity, int iGrowBy)
    : m_iCapacity(iInitialCapacity > 0 ? iInitialCapacity : 0), m_iGrowBy(iGrowBy > 0 ? iGrowBy : 1) {
  m_Entries.reserve((size_t)m_iCapacity);
}

void VisEntityCollection_cl::EnsureSize(int iCapacity) {
  if (iCapacity <= m_iCapacity) return;
  m_iCapacity = iCapacity;
  m_Entries.reserve((size_t)m_iCapacity);
}

void VisEntityCollection_cl::AppendEntry(VisBaseEntity_cl* pEntity) {
  if (!pEntity) return;
  const int count = (int)m_Entries.size();
  // With 100 entries and a step of 16 the new capacity is 125; with 20 entries it is 36, as the
  // step outweighs the quarter.
  if (count >= m_iCapacity) EnsureSize(count + std::max(count / 4, m_iGrowBy));
  m_Entries.emplace_back(pEntity);
}

int VisEntityCollection_cl::GetIndexOf(const VisBaseEntity_cl* pEntity) const {
  if (!pEntity) return -1;
  for (size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].Get() == pEntity) return (int)i;
  return -1;
}

bool VisEntityCollection_cl::Remove(const VisBaseEntity_cl* pEntity) {
  const int i = GetIndexOf(pEntity);
  if (i < 0) return false;
  RemoveAt(i);
  return true;
}

// Later slots move down by one, so a loop that removes as it goes must not advance past index i.
void VisEntityCollection_cl::RemoveAt(int i) {
  if (i < 0 || i >= (int)m_Entries.size()) return;
  m_Entries.erase(m_Entries.begin() + i);
}

int VisEntityCollection_cl::PurgeGone() {
  const size_t before = m_Entries.size();
  m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [](const VisBaseEntityWeakRef& r) { return !r.IsValid(); }),
                  m_Entries.end());
  return (int)(before - m_Entries.size());
}

void VisEntityCollection_cl::SortEntities(int iSortingKey) {
  if (iSortingKey != 2) return;
  std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const VisBaseEntityWeakRef& a, const VisBaseEntityWeakRef& b) {
    const VisBaseEntity_cl* ea = a.Get();
    const VisBaseEntity_cl* eb = b.Get();
    // Two gone entries compare as equal, which keeps the ordering consistent, as stable_sort
    // requires, and keeps null away from the name comparison.
    if (!ea || !eb) return ea && !eb;
    return std::strcmp(ea->GetMeshFileName(), eb->GetMeshFileName()) < 0;
  });
}
