/*
 * Moves a missile step by step over the ground while its own entity stays invisible. Tick runs the
 * base tick first, takes the next point from the path animation or the fire velocity, puts it on
 * the ground and ends the projectile's life when the climb is too steep.
 */
#include "Effects/GroundMissile.h"

#include <cmath>

#include "Base/VArchive.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(GroundMissile, GameProjectile, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, GroundMissile*& pObj) {
  pObj = static_cast<GroundMissile*>(ar.ReadObject(V_RUNTIME_CLASS(GroundMissile)));
  return ar;
}
START_VAR_TABLE(GroundMissile, GameProjectile, "GroundMissile", 0, "GroundMissile")
END_VAR_TABLE

GroundMissile::GroundMissile() = default;
GroundMissile::~GroundMissile() = default;

void GroundMissile::Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) {
  GameProjectile::Fire(velocity, owner);
  SetVisibleBitmask(0);
}

bool GroundMissile::Tick(float dt) {
  // Read ahead of the base tick, so that the path offset spans just the time between the two
  // readings.
  const float before = m_fElapsed;
  if (GameProjectile::Tick(dt)) return true;
  if (m_fLifeTime <= 0.0f) return false;
  const hkvVec3 p = GetPosition();
  hkvVec3 next = HasPath() ? p + GetPathOffset(before, m_fElapsed) : hkvVec3(p.x + m_vInitVelocity.x * dt, p.y + m_vInitVelocity.y * dt, p.z);
  SnapToGround(next, SNAP_HEIGHT);
  // The rise is measured from the ground under the old position (the first step
  // of a missile fired above the ground is no rise).
  hkvVec3 ground = p;
  SnapToGround(ground, SNAP_HEIGHT);
  if (!IsStepPassable(ground, next)) {
    OnProjectileLifeOver();
    return true;
  }
  SetPosition(next);
  UpdatePosition();
  return false;
}

bool GroundMissile::IsStepPassable(const hkvVec3& from, const hkvVec3& to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float rise = to.z - from.z;
  if (!(rise > 0.0f)) return true;
  // A rise of 3 over a horizontal 4 gives about 36.9 degrees and passes; 4 over 3 gives about 53.1
  // and fails. With no horizontal step a rise counts as 90 degrees.
  const float angle = std::atan2(rise, std::sqrt(dx * dx + dy * dy)) * 57.295776f;
  return angle < 45.0f;
}
