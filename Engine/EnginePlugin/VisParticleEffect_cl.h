// A particle effect: its particle groups and the far-clip class its groups' distances come from.
#pragma once

#include <vector>

#include "EnginePlugin/ParticleGroupBase_cl.h"

class VISION_APIFUNC VisParticleEffect_cl : public VRefCounter {
 public:
  int GetParticleGroupCount() const { return (int)m_Groups.size(); }
  ParticleGroupBase_cl* GetParticleGroup(int i) const { return m_Groups[(size_t)i]; }
  ParticleGroupBase_cl* AddParticleGroup() { m_Groups.push_back(new ParticleGroupBase_cl()); return m_Groups.back(); }
  int m_iFarClipClass = 0;

 private:
  std::vector<ParticleGroupBasePtr> m_Groups;
};

typedef VSmartPtr<VisParticleEffect_cl> VisParticleEffectPtr;
