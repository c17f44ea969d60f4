/*
 * Filters the hits of a cast: onHit answers true to go on past the ignored object and false to
 * stop; passed-over hits still advance the index.
 */
#include "Characters/CheckGroundRaycastFirstResult.h"

namespace CollisionPhysics {

void CheckGroundRaycastFirstResult::Reset() {
  iHitIndex = -1;
  bFound = false;
  hit.Reset();
  m_iSeen = 0;
}

bool CheckGroundRaycastFirstResult::onHit(VisPhysicsHit_t& h) {
  const int index = m_iSeen++;
  if (bFound || (m_pIgnored && h.pHitObject == m_pIgnored)) return !bFound;
  bFound = true;
  iHitIndex = index;
  hit = h;
  return false;
}

}  // namespace CollisionPhysics
