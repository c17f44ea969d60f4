/*
 * Keeps the decal groups in insertion order in a vector, with a map of entry counts beside it for
 * quick lookups; both must change together.
 */
#include "Components/DecalParticle/DecalParticleManager.h"

#include <algorithm>
#include "Base/VLibraryStatic.h"

DecalParticleManager& DecalParticleManager::GlobalManager() {
  static VLibraryStatic<DecalParticleManager> s_manager;
  return *s_manager;
}

void DecalParticleManager::Add(ParticleGroupBase_cl* pGroup) {
  if (!pGroup) return;
  // With 40 entries this reserves 56, with 100 entries 125.
  if (m_Groups.size() == m_Groups.capacity()) m_Groups.reserve(m_Groups.size() + std::max<size_t>(m_Groups.size() / 4, 16));
  m_Groups.push_back(pGroup);
  ++m_Entries[pGroup];
}

void DecalParticleManager::Remove(ParticleGroupBase_cl* pGroup) {
  auto entries = m_Entries.find(pGroup);
  if (entries == m_Entries.end()) return;
  // The find succeeds because a listed group has at least one entry.
  m_Groups.erase(std::find(m_Groups.begin(), m_Groups.end(), pGroup));
  if (--entries->second == 0) m_Entries.erase(entries);
}

void DecalParticleManager::Clear() {
  m_Groups.clear();
  m_Entries.clear();
}
