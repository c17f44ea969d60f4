// A projectile kind that falls in an arc under its gravity (or follows its path
// animation); its entity is hidden and its direction follows its falling velocity.
#pragma once

#include "Effects/GameProjectile.h"

class V_EXPORT CurveMissile : public GameProjectile {
 public:
  CurveMissile();
  ~CurveMissile() override;

  bool Tick(float dt) override;
  void Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) override;

  // Its own falling velocity.
  hkvVec3 m_vCurveVelocity;

  V_DECLARE_DYNCREATE(CurveMissile)
  V_DECLARE_VARTABLE(CurveMissile)
};
