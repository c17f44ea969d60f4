/*
 * Registers the projectile class with the engine's type system and, each tick, moves it after the
 * base class has run.
 */
#include "Effects/Bullet.h"

#include "Base/VArchive.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(Bullet, GameProjectile, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, Bullet*& pObj) {
  pObj = static_cast<Bullet*>(ar.ReadObject(V_RUNTIME_CLASS(Bullet)));
  return ar;
}
START_VAR_TABLE(Bullet, GameProjectile, "Bullet", 0, "Bullet")
END_VAR_TABLE

Bullet::Bullet() = default;
Bullet::~Bullet() = default;

bool Bullet::Tick(float dt) {
  // When the base tick returns true, the bullet is not moved and the caller gets that true.
  if (GameProjectile::Tick(dt)) return true;
  // Scaled by dt: velocity 600 with dt 0.5 moves it 300.
  SetPosition(GetPosition() + m_vInitVelocity * dt);
  UpdatePosition();
  return false;
}
