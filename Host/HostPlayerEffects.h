// The player's part in the per-entity screen effects, as the game's characters
// play it: the player (a CMover, the own player) joins motion blur and a timed rim
// light through the scene manager's character operations; its own flag bytes, which
// the effect managers set and clear, are printed as they change; and when it goes,
// its de-initialisation takes it out of every effect whose flag is still set, which
// the host shows on hub member 2.
#pragma once

#include "Base/VCallback.h"
#include "Characters/CMover.h"

class HostPlayerEffects : public IVisCallbackHandler_cl {
 public:
  explicit HostPlayerEffects(CMover* player);
  ~HostPlayerEffects() override;

  // Motion blur as the own player (lasting) and a rim light of the given seconds.
  void Join(float rimLightSeconds);
  // Once a frame: how far the timed rim light has run, and when it ends.
  void ReportRimLight();
  // Prints each flag that changed since the last look.
  void ReportFlagChanges();
  // The eight flags as one line.
  void PrintFlags(const char* when);
  // Hub member 2: the player going, after its de-initialisation left the effects.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  CMover* Player() const { return static_cast<CMover*>(m_Player.Get()); }

  VisBaseEntityWeakRef m_Player;
  bool m_Shown[CMover::SCREEN_EFFECT_COUNT] = {};
  bool m_bRimLightRunning = false;
};
