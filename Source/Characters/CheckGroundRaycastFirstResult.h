// A physics ray cast that keeps the first hit of anything but one ignored object
// (a character looking for the ground under itself) and then stops the cast.
#pragma once

#include "Base/VBase.h"
#include "Physics/VisPhysicsRaycastBase_cl.h"

namespace CollisionPhysics {

class V_EXPORT CheckGroundRaycastFirstResult : public VisPhysicsRaycastBase_cl {
 public:
  // The object whose hits are passed over (held for the length of a cast only).
  explicit CheckGroundRaycastFirstResult(const VisTypedEngineObject_cl* ignored = nullptr) : m_pIgnored(ignored) {}

  // No hit yet: index -1, nothing found, the hit cleared.
  void Reset() override;
  ~CheckGroundRaycastFirstResult() override = default;
  // The first hit of another object is kept; the cast stops there.
  bool onHit(VisPhysicsHit_t& hit) override;
  bool wantsMaterialInfo() override { return false; }

  void SetIgnoredObject(const VisTypedEngineObject_cl* ignored) { m_pIgnored = ignored; }

  int iHitIndex = -1;  // position of the kept hit among the hits the cast reported
  bool bFound = false;
  VisPhysicsHit_t hit;

 private:
  const VisTypedEngineObject_cl* m_pIgnored;
  int m_iSeen = 0;
};

}  // namespace CollisionPhysics
