// A projectile kind that flies in a straight line, or along its path animation
// turned by the fire direction; its entity is hidden, only its flight effect shows.
#pragma once

#include "Effects/GameProjectile.h"

class V_EXPORT Missile : public GameProjectile {
 public:
  Missile();
  ~Missile() override;

  bool Tick(float dt) override;
  void Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) override;

  V_DECLARE_DYNCREATE(Missile)
  V_DECLARE_VARTABLE(Missile)
};
