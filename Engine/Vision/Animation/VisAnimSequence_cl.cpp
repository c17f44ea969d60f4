/*
 * Copies sequences, keeps motion-delta keys sorted by time as they are added, and sums their
 * offsets over a played interval.
 */
#include "Vision/Animation/VisAnimSequence_cl.h"

#include <algorithm>
#include <cmath>

VisAnimSequence_cl* VisAnimSequence_cl::Clone() const {
  VisAnimSequence_cl* c = new VisAnimSequence_cl(m_eType);
  c->m_sName = m_sName;
  c->m_fLength = m_fLength;
  c->m_Events = m_Events;
  c->m_MotionDelta = m_MotionDelta;
  return c;
}

bool VisAnimSequence_cl::AddMotionDeltaKey(float time, const hkvVec3& offset) {
  if (!std::isfinite(time) || !offset.isValid()) return false;
  auto at = std::upper_bound(m_MotionDelta.begin(), m_MotionDelta.end(), time,
                             [](float t, const MotionDeltaKey& k) { return t < k.m_fTime; });
  m_MotionDelta.insert(at, MotionDeltaKey{time, offset});
  return true;
}

hkvVec3 VisAnimSequence_cl::GetMotionDeltaSum(float from, float to) const {
  hkvVec3 sum;
  const bool wrapped = from > to;
  for (const MotionDeltaKey& k : m_MotionDelta) {
    const float t = k.m_fTime;
    // Going from 1.8 to 0.2 takes keys at 1.9 and 0.1 but not one at 1.8. When from equals to, no
    // key counts.
    if (wrapped ? (t > from || t <= to) : (t > from && t <= to)) sum += k.m_vOffset;
  }
  return sum;
}
