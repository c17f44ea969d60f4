// GameProjectile: what the missile kinds share to move themselves: the path
// animation's offsets and the ground snap.
#include <cmath>

#include "Effects/GameProjectile.h"
#include "Physics/VisPhysicsRaycastBase_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Renderer/VisWorld_cl.h"

namespace {
// The nearest hit that is not the projectile itself.
class GroundRay : public VisPhysicsRaycastBase_cl {
 public:
  explicit GroundRay(const VisTypedEngineObject_cl* self) : m_pSelf(self) {}
  bool onHit(VisPhysicsHit_t& hit) override {
    if (hit.pHitObject == m_pSelf) return true;
    m_bHit = true;
    m_Hit = hit;
    return false;
  }
  bool allHits() override { return true; }
  const VisTypedEngineObject_cl* m_pSelf;
  bool m_bHit = false;
  VisPhysicsHit_t m_Hit;
};

float InPath(float t, float length) {
  if (!(length > 0.0f) || !std::isfinite(t)) return t;
  return std::fmod(t, length);
}
}  // namespace

bool GameProjectile::HasPath() const { return m_pPathAnim && m_pPathAnim->HasMotionDelta(); }

hkvVec3 GameProjectile::GetPathOffset(float from, float to) const {
  if (!m_pPathAnim) return hkvVec3();
  const float length = m_pPathAnim->GetLength();
  // A frame longer than the whole path still moves along it once.
  if (length > 0.0f && to - from >= length) return m_mPathRotation * GetOffsetDelta(0.0f, length);
  return m_mPathRotation * GetOffsetDelta(InPath(from, length), InPath(to, length));
}

void GameProjectile::SnapToGround(hkvVec3& p, float h) const {
  const vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  if (!physics || !p.isValid()) return;
  GroundRay ray(this);
  ray.vRayStart.set(p.x, p.y, p.z + h);
  ray.vRayEnd.set(p.x, p.y, p.z - h);
  ray.iCollisionFilterInfo = 0xFFFFFFFFu;
  physics->PerformRaycast(&ray);
  if (ray.m_bHit) p.z = ray.m_Hit.vImpactPoint.z + 5.0f * VisWorld_cl::GetGlobalUnitScaling();
}
