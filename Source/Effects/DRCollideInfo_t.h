// A collision record: what a projectile, the trap or chain lightning met. It is
// passed by address in engine message 11 (the projectile to itself, and through
// CMover::OnHitProjectile to a character); a receiver copies what it keeps. It
// passes in memory only: the fields keep their order and meaning with the
// platform's natural types.
#pragma once

#include <cstdint>

#include "Base/hkvMath.h"

class VisTypedEngineObject_cl;

struct DRCollideInfo_t {
  enum { KIND_CHARACTER = 1, KIND_WALL = 3 };

  int32_t iKind = 0;                               // 1 a character was hit, 3 a wall
  VisTypedEngineObject_cl* pObject = nullptr;      // the character hit (kind 1), null for a wall
  hkvVec3 vPosition;                               // where the hit happened
  hkvVec3 vNormal;                                 // kind 1: unit vector from the character toward the projectile; kind 3: (0, 0, 1)
  float fSpeed = 0.0f;                             // the projectile's speed
  VisTypedEngineObject_cl* pHitObject = nullptr;   // the object hit (kind 1: the character)
  VisTypedEngineObject_cl* pSource = nullptr;      // the projectile for kind 1
  uint32_t dwExtra = 0;                            // 0 from projectiles
  uint8_t byReserved = 0;
  uint8_t byHitPart = 0;                           // the character's hit part (kind 1)
  uint8_t byOffWalkable = 0;                       // kind 3: 1 when the projectile left the walkable area
  uint8_t byPadding = 0;
};
