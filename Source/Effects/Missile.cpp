/*
 * Moves a hidden projectile by adding either the fire velocity times the frame time or the path
 * animation's offset to its position, once the base tick lets it go on.
 */
#include "Effects/Missile.h"

#include "Base/VArchive.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(Missile, GameProjectile, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, Missile*& pObj) {
  pObj = static_cast<Missile*>(ar.ReadObject(V_RUNTIME_CLASS(Missile)));
  return ar;
}
START_VAR_TABLE(Missile, GameProjectile, "Missile", 0, "Missile")
END_VAR_TABLE

Missile::Missile() = default;
Missile::~Missile() = default;

void Missile::Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) {
  GameProjectile::Fire(velocity, owner);
  SetVisibleBitmask(0);
}

bool Missile::Tick(float dt) {
  // The base tick comes between this reading and the later one; together they bound the piece of
  // path added in this frame.
  const float before = m_fElapsed;
  if (GameProjectile::Tick(dt)) return true;
  if (!HasPath()) {
    SetPosition(GetPosition() + m_vInitVelocity * dt);
  } else {
    SetPosition(GetPosition() + GetPathOffset(before, m_fElapsed));
    if (GetParticleEffect()) UpdateParticleRotation();
  }
  UpdatePosition();
  return false;
}
