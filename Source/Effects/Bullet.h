// A projectile kind that flies in a straight line at its fire velocity; its
// entity (and mesh) stays visible.
#pragma once

#include "Effects/GameProjectile.h"

class V_EXPORT Bullet : public GameProjectile {
 public:
  Bullet();
  ~Bullet() override;

  bool Tick(float dt) override;

  V_DECLARE_DYNCREATE(Bullet)
  V_DECLARE_VARTABLE(Bullet)
};
