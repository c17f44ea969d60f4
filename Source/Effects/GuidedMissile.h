// A projectile kind that follows its steered velocity and homes onto its
// target: a step that would pass the target stops on the point nearest to it.
// With m_bKeepLevel it stays on the ground.
#pragma once

#include "Effects/GameProjectile.h"

class V_EXPORT GuidedMissile : public GameProjectile {
 public:
  GuidedMissile();
  ~GuidedMissile() override;

  bool Tick(float dt) override;

  V_DECLARE_DYNCREATE(GuidedMissile)
  V_DECLARE_VARTABLE(GuidedMissile)
};
