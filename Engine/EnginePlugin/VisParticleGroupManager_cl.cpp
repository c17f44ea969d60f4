#include "EnginePlugin/VisParticleGroupManager_cl.h"

#include <algorithm>

VisParticleGroupManager_cl& VisParticleGroupManager_cl::GlobalManager() {
  static VisParticleGroupManager_cl s;
  return s;
}

VisParticleEffect_cl* VisParticleGroupManager_cl::AddEffect(VisParticleEffect_cl* e) {
  if (e) m_Effects.push_back(e);
  return e;
}

void VisParticleGroupManager_cl::RemoveEffect(VisParticleEffect_cl* e) {
  std::erase_if(m_Effects, [e](const VisParticleEffectPtr& p) { return p.GetPtr() == e; });
}
