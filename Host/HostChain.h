// Chain lightning as the sample plays it after the projectiles: the player's chain
// runs across three monsters twice, first jumping from each monster to the next
// (chain mode 0), then reaching every monster from the player at once (chain mode
// 2). The player owns the chains; the timeline shows the hit order and, per tick,
// the messages the player receives (19 and 21 around every tick, 20 for each hit,
// 18 at the chain's end).
#pragma once

#include <cstdint>

class CMover;
class HostPlayer;
class HostMonsterManager;

class HostChain {
 public:
  static bool Run(HostPlayer* player, HostMonsterManager& monsters, float frameTime);
  // The owner's side of the chain's messages (the player's MessageFunction calls it).
  static void OnOwnerMessage(CMover* owner, int id, intptr_t paramA, intptr_t paramB);
};
