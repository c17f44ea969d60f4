/*
 * Wraps the day time by dropping its whole part: 1.25 becomes 0.25 and -0.25 becomes 0.75.
 */
#include "Vision/Renderer/IVTimeOfDay.h"

#include <cmath>

void IVTimeOfDay::SetDayTime(float t) {
  if (!std::isfinite(t)) return;
  t -= std::floor(t);
  // A tiny negative time such as -1e-9 rounds to exactly 1 after the subtraction and must become
  // 0.
  m_fDayTime = t >= 1.0f ? 0.0f : t;
}
