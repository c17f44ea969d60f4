// The game's projectiles and its trap, as the sample plays them after the
// characters in the world: a bullet at a monster, a guided missile that searches
// its own target (the weakest monster), a piercing shot through both monsters, a
// shot into the wall that leaves a mark, and a trap at a monster's feet that acts
// on it once a second and explodes at the end of its life. The player owns them
// all and prints what it receives (messages 10, 11 and 13 with their records).
#pragma once

#include <cstdint>

class CMover;
class HostPlayer;
class HostMonsterManager;

class HostProjectiles {
 public:
  static bool Run(HostPlayer* player, HostMonsterManager& monsters, float frameTime);
  // The owner's side of the messages of projectiles and traps (the player's MessageFunction calls it).
  static void OnOwnerMessage(CMover* owner, int id, intptr_t paramA, intptr_t paramB);
};
