// Faults the sweep finds that are being mended on their own branches (their code is not
// this program's to change). The whole sweep runs their roads and names them as known
// when they fail; the CTest sample leaves them out, so that it checks everything else
// until the mends land. An entry goes once its mend is in: the sample then covers its
// roads again.
#pragma once

#include <string>
#include <vector>

namespace sweep {

struct KnownFault {
  const char* scenario;
  std::vector<const char*> actions;  // the actions that reach it
  std::vector<const char*> wheres;   // the calls out it is reached from
  const char* fault;                 // what goes wrong
};

inline const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = {
      // VCharacterParticleComponent::NotifyRotationChanged (and the walks of SetVisible,
      // SetParticleVisible) reads the component after an object's move, whose host
      // component (or a prefab's entity, moved with it) took the character's particle
      // component off (freed).
      {"character",
       {"particle-component-off", "character-components-off"},
       {"HostComponent::OnOwnerTransformChanged on GameParticleEffect_cl", "HostComponent::OnOwnerTransformChanged on GameParticlePrefab_cl",
        "HostEntity::OnObject3DChanged"},
       "the particle component taken off from a move of one of its objects"},
      // The sequence change notice (hub 0) goes on to the particle component, taken off
      // (freed) by an override the notice's first handlers reached.
      {"character",
       {"particle-component-off", "character-components-off", "owner-components-off"},
       {"CMover::IsGMHide"},
       "the particle component taken off during a sequence change notice"},
      // VGroupTalkObject::AddTalkSound touches the group after its SearchTalkSound
      // override deleted it.
      {"talk", {"delete-talk-group"}, {"VGroupTalkObject::SearchTalkSound"}, "the talk group deleted by its SearchTalkSound override"},
  };
  return faults;
}

// The known fault a road reaches, or null.
inline const KnownFault* FindKnownFault(const std::string& scenario, const std::string& action, const std::string& where) {
  for (const KnownFault& k : KnownFaults()) {
    if (scenario != k.scenario) continue;
    bool at = false;
    for (const char* w : k.wheres) at = at || where == w;
    for (const char* a : k.actions)
      if (at && action == a) return &k;
  }
  return nullptr;
}

}  // namespace sweep
