// What the trap and chain lightning share when they look for characters: the
// host's managed entities, a character's box in the world and the distance to it.
#pragma once

#include "Base/hkvMath.h"

class CMover;
class VisEntityCollection_cl;

class VEffectTargets {
 public:
  // Every entity of the published object manager; null without one.
  static const VisEntityCollection_cl* ManagedEntities();
  // A character's box in the world: its model's box, else its capsule, else its position.
  static hkvAlignedBBox WorldBoxOf(CMover* mover);
  static float DistanceSqToBox(const hkvVec3& point, const hkvAlignedBBox& box);
  // The box is the zero box at the origin (within the tolerance).
  static bool IsZeroBox(const hkvAlignedBBox& box, float tolerance);
};
