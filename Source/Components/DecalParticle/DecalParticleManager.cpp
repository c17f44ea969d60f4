#include "Components/DecalParticle/DecalParticleManager.h"

#include <algorithm>

DecalParticleManager& DecalParticleManager::GlobalManager() {
  static DecalParticleManager s_manager;
  return s_manager;
}

void DecalParticleManager::Add(ParticleGroupBase_cl* pGroup) {
  if (!pGroup) return;
  if (m_Groups.size() == m_Groups.capacity()) m_Groups.reserve(m_Groups.size() + std::max<size_t>(m_Groups.size() / 4, 16));
  m_Groups.push_back(pGroup);
}

void DecalParticleManager::Remove(ParticleGroupBase_cl* pGroup) {
  auto it = std::find(m_Groups.begin(), m_Groups.end(), pGroup);
  if (it != m_Groups.end()) m_Groups.erase(it);
}

bool DecalParticleManager::Contains(const ParticleGroupBase_cl* pGroup) const {
  return std::find(m_Groups.begin(), m_Groups.end(), pGroup) != m_Groups.end();
}
