/*
 * Moves a fired projectile by its own velocity, bent downward by gravity, or by path offsets when
 * it has a path. Fire seeds that velocity; Tick moves nothing further once the base tick returns
 * true.
 */
#include "Effects/CurveMissile.h"

#include "Base/VArchive.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(CurveMissile, GameProjectile, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, CurveMissile*& pObj) {
  pObj = static_cast<CurveMissile*>(ar.ReadObject(V_RUNTIME_CLASS(CurveMissile)));
  return ar;
}
START_VAR_TABLE(CurveMissile, GameProjectile, "CurveMissile", 0, "CurveMissile")
END_VAR_TABLE

CurveMissile::CurveMissile() = default;
CurveMissile::~CurveMissile() = default;

void CurveMissile::Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) {
  GameProjectile::Fire(velocity, owner);
  m_vCurveVelocity = velocity;
  SetVisibleBitmask(0);
}

bool CurveMissile::Tick(float dt) {
  // Read before the base tick, so the path branch covers only the time between the two values.
  const float before = m_fElapsed;
  if (GameProjectile::Tick(dt)) return true;
  if (!HasPath()) {
    // Velocity changes before position: from z speed 0, gravity 10 and dt 0.1 give -1 and a 0.1
    // drop this tick.
    m_vCurveVelocity.z -= m_fGravity * dt;
    Send(this, MSG_SET_VELOCITY, (intptr_t)&m_vCurveVelocity, 0);
    SetPosition(GetPosition() + m_vCurveVelocity * dt);
    // A near-zero velocity has no usable direction, so the previous one stays.
    if (m_vCurveVelocity.getLength() >= 1e-6f) SetDirection(m_vCurveVelocity.getNormalized());
  } else {
    SetPosition(GetPosition() + GetPathOffset(before, m_fElapsed));
  }
  if (GetParticleEffect()) UpdateParticleRotation();
  UpdatePosition();
  return false;
}
