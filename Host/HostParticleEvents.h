// The player's particle events, as the sample shows them: the objects each
// animation change creates, each shown when the animation reaches its start and
// ended or faded at its end, the timed ones restarted when the running animation
// wraps, and the trigger pool after a hundred loops of the run.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Characters/CMover.h"
#include "Vision/VWeakRef.h"

class VCharacterParticleComponent;

class HostParticleEvents {
 public:
  explicit HostParticleEvents(CMover* player);
  // What happened to the player's particle events since the last report.
  void Report();
  // The player runs the given number of loops of its run; the pool is reported after them.
  bool RunLoops(int loops, float frameTime);

 private:
  struct Seen {
    std::string m_sEvent;
    float m_fStart = 0.0f, m_fEnd = 0.0f;
    bool m_bShown = false;
  };
  VCharacterParticleComponent* Component() const;
  // Reports the objects created, shown and ended since the last look.
  void Look(bool quiet);

  VWeakRef<CMover> m_Player;
  std::map<uint32_t, Seen> m_Seen;  // by handle
  std::string m_sAnimation;
  int m_iCreated = 0, m_iShown = 0, m_iEnded = 0, m_iPasses = 0;
};
