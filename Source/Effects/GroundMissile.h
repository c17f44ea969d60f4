// A projectile kind that glides along the ground (or follows its path animation
// on the ground); its entity is hidden. A rise of 45 degrees or more in one step
// (a wall, a steep slope) ends its life; going down never does.
#pragma once

#include "Effects/GameProjectile.h"

class V_EXPORT GroundMissile : public GameProjectile {
 public:
  GroundMissile();
  ~GroundMissile() override;

  bool Tick(float dt) override;
  void Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) override;

  // The step test: the rise from the old position to the new one, against the
  // horizontal step, is below 45 degrees.
  static bool IsStepPassable(const hkvVec3& from, const hkvVec3& to);

  V_DECLARE_DYNCREATE(GroundMissile)
  V_DECLARE_VARTABLE(GroundMissile)
};
