// The engine's particle group manager: every live particle effect.
#pragma once

#include <vector>

#include "EnginePlugin/VisParticleEffect_cl.h"

class VISION_APIFUNC VisParticleGroupManager_cl {
 public:
  static VisParticleGroupManager_cl& GlobalManager();
  int GetEffectCount() const { return (int)m_Effects.size(); }
  VisParticleEffect_cl* GetEffect(int i) const { return m_Effects[(size_t)i]; }
  VisParticleEffect_cl* AddEffect(VisParticleEffect_cl* e);
  void RemoveEffect(VisParticleEffect_cl* e);
  void RemoveAll() { m_Effects.clear(); }

 private:
  std::vector<VisParticleEffectPtr> m_Effects;
};
