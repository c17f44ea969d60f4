/*
 * Lists raw group pointers in the order they are appended, duplicates included; the caller keeps
 * the groups alive while they are listed.
 */
#include "EnginePlugin/VisParticleGroupCollection_cl.h"

#include <algorithm>

VisParticleGroupCollection_cl::VisParticleGroupCollection_cl(int initialSize, int growBy) : m_iGrowBy(growBy > 0 ? growBy : 1) {
  m_Entries.reserve((size_t)(initialSize > 0 ? initialSize : 0));
}

void VisParticleGroupCollection_cl::AppendEntry(ParticleGroupBase_cl* pGroup) {
  if (!pGroup) return;
  // Reserving here sets the growth step: with a growth value of 16, a full list of 100 asks for
  // 125, one of 20 for 36.
  if (m_Entries.size() == m_Entries.capacity())
    m_Entries.reserve(m_Entries.size() + std::max<size_t>(m_Entries.size() / 4, (size_t)m_iGrowBy));
  m_Entries.push_back(pGroup);
}

bool VisParticleGroupCollection_cl::Remove(const ParticleGroupBase_cl* pGroup) {
  auto it = std::find(m_Entries.begin(), m_Entries.end(), pGroup);
  if (it == m_Entries.end()) return false;
  m_Entries.erase(it);
  return true;
}

bool VisParticleGroupCollection_cl::Contains(const ParticleGroupBase_cl* pGroup) const {
  return pGroup && std::find(m_Entries.begin(), m_Entries.end(), pGroup) != m_Entries.end();
}
