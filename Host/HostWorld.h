// The host's characters in the world: the player gets its character controller
// and walks the scene's course (its feet follow the ground, it climbs the step and
// the ramp, falls off the ledge and lands, and the wall stops it) with a sword in
// its hand; three monsters of the host's monster manager take attack slots around
// it; the player's attack is tested over every managed entity.
#pragma once

class HostPlayer;
class HostMonsterManager;

class HostWorld {
 public:
  // False when a step of the walk did not happen as the course says (printed).
  static bool Run(HostPlayer* player, HostMonsterManager& monsters, float frameTime);
};
