/*
 * Moves a missile by its current velocity each tick, after the base tick has had the chance to end
 * it, and shortens a step that would overshoot the target.
 */
#include "Effects/GuidedMissile.h"

#include "Base/VArchive.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(GuidedMissile, GameProjectile, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, GuidedMissile*& pObj) {
  pObj = static_cast<GuidedMissile*>(ar.ReadObject(V_RUNTIME_CLASS(GuidedMissile)));
  return ar;
}
START_VAR_TABLE(GuidedMissile, GameProjectile, "GuidedMissile", 0, "GuidedMissile")
END_VAR_TABLE

GuidedMissile::GuidedMissile() = default;
GuidedMissile::~GuidedMissile() = default;

bool GuidedMissile::Tick(float dt) {
  if (GameProjectile::Tick(dt)) return true;
  const hkvVec3 p = GetPosition();
  const hkvVec3 step = m_vVelocity * dt;
  hkvVec3 next = p + step;
  if (VisObject3D_cl* target = GetTarget()) {
    // With a step of 10 and the target 4 away, the missile goes to the point of the step's segment
    // nearest the target instead of flying past.
    if (step.getLength() > p.getDistanceTo(target->GetPosition())) {
      hkvVec3 closest = next;
      if (DistanceToSegment(closest, p, next, target->GetPosition()) < NO_LIMIT) next = closest;
    }
  }
  // Snapped after the shortening, so the ground height belongs to the final x and y.
  if (m_bKeepLevel) SnapToGround(next, SNAP_HEIGHT);
  SetPosition(next);
  if (GetParticleEffect()) UpdateParticleRotation();
  UpdatePosition();
  return false;
}
