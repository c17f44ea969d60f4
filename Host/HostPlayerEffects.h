// The player's part in the per-entity screen effects, as the game's characters
// play it: the player keeps one flag byte per effect, which the effect managers set
// and clear through the library's flag function; the player joins motion blur (as
// the own player) and a timed rim light; and when it goes, it leaves every effect
// whose flag is still set, the way a character's de-initialisation does.
#pragma once

#include "Renderer/VPostEffectFlags.h"
#include "Vision/VisBaseEntity_cl.h"

class HostPlayerEffects {
 public:
  explicit HostPlayerEffects(VisBaseEntity_cl* player);
  ~HostPlayerEffects();

  // Motion blur as the own player (lasting) and a rim light of the given seconds.
  void Join(float rimLightSeconds);
  // Once a frame: how far the timed rim light has run, and when it ends.
  void ReportRimLight();
  // Leaves every effect whose flag is set, then shows that no manager holds the player.
  void LeaveEveryEffect();
  // The eight flags as one line.
  void PrintFlags(const char* when) const;

 private:
  static bool SetFlag(VisBaseEntity_cl* entity, ePostEffectFlag flag, bool value);
  static HostPlayerEffects* s_pInstance;

  VisBaseEntityWeakRef m_Player;
  bool m_Flags[POSTEFFECT_FLAG_COUNT] = {};
  bool m_bRimLightRunning = false;
};
