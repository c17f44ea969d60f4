// An explosion record: where and how a projectile, the trap or chain lightning
// exploded. Passed by address in engine messages 11 (to the owner) and 15 (to a
// trap); a receiver copies what it keeps. It passes in memory only: the fields
// keep their order and meaning with the platform's natural types.
#pragma once

#include <cstdint>

#include "Base/hkvMath.h"

class VisTypedEngineObject_cl;

struct DRExplodeInfo_t {
  hkvVec3 vPosition;                            // where the explosion happens
  hkvVec3 vDirection;                           // the projectile's current velocity (not normalised)
  VisTypedEngineObject_cl* pObject = nullptr;   // the object concerned, or null
  uint32_t dwExtra = 0;                         // 0 from projectiles
  uint8_t byPiercing = 0;                       // the projectile was piercing
  uint8_t byHitPart = 0;
  uint8_t byOffWalkable = 0;
  uint8_t byPadding = 0;
};
