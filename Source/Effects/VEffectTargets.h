// What the trap and chain lightning share when they look for characters: a
// character's box in the world and the distance to it. (The characters themselves
// are those of VObjectManagerBase_cl::EntityOfAll.)
#pragma once

#include "Base/hkvMath.h"

class CMover;

class VEffectTargets {
 public:
  // A character's box in the world: its model's box, else its capsule, else its position.
  static hkvAlignedBBox WorldBoxOf(CMover* mover);
  static float DistanceSqToBox(const hkvVec3& point, const hkvAlignedBBox& box);
  // The box is the zero box at the origin (within the tolerance).
  static bool IsZeroBox(const hkvAlignedBBox& box, float tolerance);
};
