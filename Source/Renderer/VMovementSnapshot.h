// One after-image of the movement effect: the pose and place of the entity when
// the copy was taken, fading over its own lifetime.
#pragma once

#include "Base/hkvMat4.h"
#include "Base/hkvMath.h"

struct VMovementSnapshot {
  hkvMat4 m_mWorld;          // the entity's world matrix when the copy was taken
  float m_fLifetime = 0.0f;  // seconds
  float m_fElapsed = 0.0f;   // age in seconds
  VColorRef m_Colour;
};
