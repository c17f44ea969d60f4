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
  const char* where;                 // the call out it is reached from
  const char* fault;                 // what goes wrong
};

inline const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = {
      // VCharacterParticleComponent::NotifyRotationChanged (and the walks of SetVisible,
      // SetParticleVisible) reads the component after an object's move, whose host
      // component took the character's particle component off (freed).
      {"character",
       {"particle-component-off", "character-components-off"},
       "HostComponent::OnOwnerTransformChanged on GameParticleEffect_cl",
       "the particle component taken off from a move of one of its objects"},
      // The sequence change notice (hub 0) goes on to the particle component, taken off
      // (freed) by an override the notice's first handlers reached.
      {"character",
       {"particle-component-off", "character-components-off", "owner-components-off"},
       "CMover::IsGMHide",
       "the particle component taken off during a sequence change notice"},
      // VGroupTalkObject::AddTalkSound touches the group after its SearchTalkSound
      // override deleted it.
      {"talk", {"delete-talk-group"}, "VGroupTalkObject::SearchTalkSound", "the talk group deleted by its SearchTalkSound override"},
  };
  return faults;
}

// The known fault a road reaches, or null.
inline const KnownFault* FindKnownFault(const std::string& scenario, const std::string& action, const std::string& where) {
  for (const KnownFault& k : KnownFaults()) {
    if (scenario != k.scenario || where != k.where) continue;
    for (const char* a : k.actions)
      if (action == a) return &k;
  }
  return nullptr;
}

}  // namespace sweep
