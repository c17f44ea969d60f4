/*
 * Runs a projectile from Fire until something ends it. ThinkFunction hands the frame time to Tick,
 * which counts down the life, then either follows the attached object or steers toward the target,
 * runs the status check and tests the range. A collision passes from OnCollision through message
 * 11 to MessageFunction, which builds the record for OnExplode. The ending paths share one latch,
 * so a projectile that has ended stays idle in Tick, even when fired again, until ResetProjectile
 * clears it.
 */
#include "Effects/VProjectileBase_cl.h"

#include <algorithm>
#include <cmath>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Characters/MathHelper.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Physics/vHavokRigidBody.h"
#include "Vision/Vision.h"

// The type record of this base lives in the engine's module and is built with the
// library's last load-time globals (Plugin/QuenvarelGlobals.cpp).
VArchive& operator>>(VArchive& ar, VProjectileBase_cl*& pObj) {
  pObj = static_cast<VProjectileBase_cl*>(ar.ReadObject(V_RUNTIME_CLASS(VProjectileBase_cl)));
  return ar;
}

START_VAR_TABLE_BUILDER(VProjectileBase_cl, VisBaseEntity_cl)
END_VAR_TABLE

namespace {
constexpr float DEG_PER_RAD = 57.295776f;

hkvVec3 Normalized(const hkvVec3& v) {
  const float len = v.getLength();
  // A vector shorter than 1e-6 comes back unchanged, which avoids a division by zero; callers can
  // therefore get a result that is not of unit length.
  return len >= 1e-6f ? v * (1.0f / len) : v;
}

// Brings a difference of two yaw or pitch angles onto the shorter way round: 350 becomes -10. It
// corrects by one turn only, enough for inputs from -540 to 540.
float Wrap180(float a) {
  if (a > 180.0f) return a - 360.0f;
  if (a < -180.0f) return a + 360.0f;
  return a;
}
}  // namespace

VProjectileBase_cl::VProjectileBase_cl() = default;
VProjectileBase_cl::~VProjectileBase_cl() = default;

vHavokRigidBody* VProjectileBase_cl::RigidBody() const {
  vHavokRigidBody* body = m_RigidBody.Get();
  // The weak reference may still find a body that was taken off the projectile, so the body's
  // owner decides whether it counts.
  return body && body->GetOwner() == this ? body : nullptr;
}

void VProjectileBase_cl::SetDefaultBox(hkvAlignedBBox& box) {
  box = hkvAlignedBBox(hkvVec3(-10.0f, -10.0f, -10.0f), hkvVec3(10.0f, 10.0f, 10.0f));
}

// ---------------------------------------------------------------- the end latch

bool VProjectileBase_cl::LatchEnd() {
  if (m_bEnded) return false;
  m_bEnded = true;
  return true;
}

bool VProjectileBase_cl::EndAndRemove() {
  // The latch closes before the owner hears of the end, so a handler that tries to end the
  // projectile again gets false and no second message goes out.
  if (!LatchEnd()) return false;
  if (VisTypedEngineObject_cl* owner = m_pOwner.Get()) Send(owner, MSG_PROJECTILE_END, (intptr_t)this, 0);
  Remove();
  return true;
}

void VProjectileBase_cl::Send(VisTypedEngineObject_cl* receiver, int id, intptr_t a, intptr_t b) {
  if (receiver) Vision::Game.SendMsg(receiver, id, a, b);
}

void VProjectileBase_cl::SendExplodeToOwner(DRExplodeInfo_t& info) {
  Send(m_pOwner.Get(), MSG_COLLIDE_EXPLODE, (intptr_t)&info, (intptr_t)m_UserData);
}

void VProjectileBase_cl::IndexHitIds() {
  m_HitIdIndex.Clear();
  m_HitIdIndex.Reserve(m_HitIds.size());
  // The map serves as a set: IsHitId asks only whether the key exists, and the stored 1 has no
  // meaning.
  for (uint32_t id : m_HitIds) m_HitIdIndex.At((int32_t)id, 1);
}

void VProjectileBase_cl::AddHitId(uint32_t id) {
  m_HitIds.push_back(id);
  m_HitIdIndex.At((int32_t)id, 1);
}

// ---------------------------------------------------------------- engine entry points

void VProjectileBase_cl::InitFunction() {
  m_fElapsed = 0.0f;
  m_bFired = false;
  m_vStartPos.setZero();
  m_vInitVelocity.setZero();
  m_vVelocity.setZero();
  m_vLastPos.setZero();
  m_vAttachOffset.setZero();
  SetDefaultBox(m_BoundingBox);
  SetVisibleBitmask(0);
  m_HitIds.clear();
}

void VProjectileBase_cl::ThinkFunction() {
  IVTimer* timer = Vision::GetTimer();
  Tick(timer ? timer->GetTimeDifference() : 0.0f);
}

void VProjectileBase_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_COLLIDE_EXPLODE && iParamA) {
    const DRCollideInfo_t* c = reinterpret_cast<const DRCollideInfo_t*>(iParamA);
    // The record lives on the stack for this call, so an OnExplode override must copy what it
    // wants to keep.
    DRExplodeInfo_t info;
    info.vPosition = c->vPosition;
    info.vDirection = m_vVelocity;
    info.pObject = c->pObject;
    info.byPiercing = m_bPierce ? 1 : 0;
    info.byHitPart = c->byHitPart;
    info.byOffWalkable = c->byOffWalkable;
    OnExplode(&info);
    return;
  }
  VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
}

// ---------------------------------------------------------------- the life clock

bool VProjectileBase_cl::Tick(float dt) {
  if (!m_bFired || m_bEnded) return true;
  // The projectile's operations may be a host's overrides (calls out).
  const VCallOutScope<VProjectileBase_cl> callsOut(this);
  m_fLifeTime -= dt;
  m_fElapsed += dt;
  m_fFrameTime = dt;
  if (m_fLifeTime <= 0.0f) {
    // The part of the frame that was still inside the life.
    m_fFrameTime = dt + m_fLifeTime;
    // The last status check covers only the time the projectile still had. With 0.01 left and a
    // frame of 0.03, the life falls to -0.02 and the frame time becomes 0.01.
    ThinkProjectileStatus(true);
    m_fFrameTime = 0.0f;
    m_bPierce = false;
    OnProjectileLifeOver();
    return true;
  }
  // While attached, the projectile skips steering, status checks and the range test; its life
  // still runs out above.
  if (m_bAttached) {
    UpdateAttachedPos();
    return true;
  }
  if (m_fTargetInterval > 0.0f) {
    if (m_fFindTargetDelay > 0.0f) m_fFindTargetDelay -= dt;
    m_fTargetTime += dt;
    // At most one steering step runs per frame, and the surplus time is carried over: at an
    // interval of 0.1, an accumulated 0.25 leaves 0.15. The turn rate is in degrees per second, so
    // the step is limited to rate times interval.
    if (m_fTargetTime > m_fTargetInterval) {
      OnUpdateToTarget(m_fTurnRate * m_fTargetInterval);
      m_fTargetTime -= m_fTargetInterval;
    }
  }
  // The wall test belongs to this branch alone; without a status interval, IsHitWall is not asked
  // here.
  if (m_fStatusInterval > 0.0f) {
    if (IsHitWall()) {
      m_bPierce = false;
      OnProjectileLifeOver();
      return true;
    }
    m_fStatusTime += dt;
    if (m_fStatusInterval <= m_fStatusTime) {
      m_fStatusTime -= m_fStatusInterval;
      ThinkProjectileStatus(false);
    }
  } else if (m_sCollisionType == COLLISION_ENTITIES || m_sCollisionType == COLLISION_GEOMETRY || m_sCollisionType == COLLISION_ALL ||
             m_sCollisionType == COLLISION_GEOMETRY_2) {
    // With no interval set, the status check runs every frame for the listed collision types.
    ThinkProjectileStatus(false);
  }
  // A hit or a wall of the status check ended it: nothing more this frame.
  if (m_bEnded) return true;
  // Updated only after the status check, so during that check m_vLastPos still holds the previous
  // position and the path flown since can be tested.
  m_vLastPos = GetPosition();
  if (m_bPierce) return false;
  // The range is the straight distance from the start, not the length of the path, and a piercing
  // projectile has already left above without this test.
  if (m_vStartPos.getDistanceTo(GetPosition()) >= m_fMaxRange) {
    OnProjectileLifeOver();
    return true;
  }
  return false;
}

void VProjectileBase_cl::Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) {
  // The velocity message goes to the projectile's own MessageFunction (a host's override).
  const VCallOutScope<VProjectileBase_cl> callsOut(this);
  m_bFired = true;
  m_pOwner = owner;
  m_vStartPos = GetPosition();
  m_vLastPos = GetPosition();
  // Kept apart from m_vVelocity because steering takes its speed from the length of this vector.
  m_vInitVelocity = velocity;
  m_vVelocity = velocity;
  m_fStatusTime = m_fStatusInterval;  // the first status check runs on the first frame
  SetDirection(Normalized(velocity));
  Send(this, MSG_SET_VELOCITY, (intptr_t)&m_vVelocity, 0);
  SetVisibleBitmask(0xFFFFFFFFu);
}

void VProjectileBase_cl::ResetProjectile() {
  // Whether the projectile looks for targets survives a reset.
  const bool findTarget = m_bFindTarget;
  m_pOwner = nullptr;
  SetDefaultBox(m_BoundingBox);
  m_bFired = false;
  m_fLifeTime = NO_LIMIT;
  m_fMaxRange = NO_LIMIT;
  m_fStatusTime = m_fStatusInterval = 0.0f;
  m_fTargetTime = m_fTargetInterval = 0.0f;
  m_fTurnRate = 0.0f;
  m_sHitMode = 0;
  m_byFaction = m_byHitType = 0;
  m_fElapsed = 0.0f;
  m_byTargetPriority = PRIORITY_NEAREST;
  m_bPhysics = true;
  m_bKeepLevel = false;
  m_fRadius = 10.0f;
  m_fGravity = 980.0f;
  m_UserData[0] = m_UserData[1] = 0;
  m_sCollisionType = COLLISION_ALL;
  m_vLastPos.setZero();
  m_bAttached = 0;
  m_sAttachBone = "";
  m_vAttachOffset.setZero();
  m_iRotationMode = 0;
  m_fRotationSpeed = 0.0f;
  m_bRotateEntity = m_bRotateParticle = false;
  m_bPierce = false;
  m_iMaxPierceCount = 0;
  m_bExplodeWhilePiercing = false;
  m_fFindTargetDelay = 0.0f;
  m_bFindTarget = findTarget;
  m_HitIds.clear();
  m_HitIdIndex.Clear();
  m_iNoCollision = 0;
  m_bExplodeEffectOriented = m_bLifeOverEffectOriented = false;
  m_fFrameTime = 0.0f;
  m_vStartPos.setZero();
  m_vInitVelocity.setZero();
  m_vVelocity.setZero();
  m_pTarget = nullptr;
  // The body goes with its pointer: one left behind would go on moving the projectile.
  if (RigidBody()) RemoveComponentsOfType(V_RUNTIME_CLASS(vHavokRigidBody));
  m_RigidBody = nullptr;
  m_sParticleFile = m_sLifeOverParticleFile = m_sExplodeParticleFile = m_sExplodeSound = "";
  m_bEnded = false;
  // Lets a loop that calls out compare counts and notice that a handler reset the projectile
  // meanwhile.
  ++m_iResetCount;
  SetVisibleBitmask(0);
}

// ---------------------------------------------------------------- collisions, attaching, steering

void VProjectileBase_cl::OnCollision(DRCollideInfo_t* collision) {
  SetVisibleBitmask(0);
  if (!collision) return;
  VisBaseEntity_cl* hitEntity = vdynamic_cast<VisBaseEntity_cl>(collision->pHitObject);
  // A hit on plain geometry has no entity, so the cast yields null; that tells the two kinds
  // apart. COLLISION_ALL lets both through.
  if ((m_sCollisionType == COLLISION_ENTITIES && !hitEntity) ||
      ((m_sCollisionType == COLLISION_GEOMETRY || m_sCollisionType == COLLISION_GEOMETRY_2) && hitEntity))
    return;
  Send(this, MSG_COLLIDE_EXPLODE, (intptr_t)collision, (intptr_t)m_UserData);
}

void VProjectileBase_cl::OnProjectileLifeOver() {
  // This base version removes the projectile without sending the owner message 10; EndAndRemove is
  // the path that does.
  if (LatchEnd()) Remove();
}

void VProjectileBase_cl::SetAttachInfo(VisBaseEntity_cl* object, const char* bone) {
  m_sAttachBone = bone ? bone : "";
  m_pTarget = object;
  m_bAttached = 1;
  // The offset is kept in world axes, so the projectile follows the object's position but does not
  // swing round with its rotation.
  m_vAttachOffset = object ? GetPosition() - object->GetPosition() : hkvVec3();
  hkvVec3 zero;
  // Only the message carries zero. m_vVelocity keeps the flight velocity, which an explosion
  // record still uses as its direction.
  Send(this, MSG_SET_VELOCITY, (intptr_t)&zero, 0);
}

void VProjectileBase_cl::UpdateAttachedPos() {
  if (!m_bAttached) return;
  // Once the object is gone, the projectile stays where it was last placed.
  if (VisObject3D_cl* object = m_pTarget.Get()) SetPosition(object->GetPosition() + m_vAttachOffset);
}

void VProjectileBase_cl::OnUpdateToTarget(float maxAngle) {
  VisObject3D_cl* target = m_pTarget.Get();
  if (!target) return;
  const hkvVec3 d = target->GetPosition() - GetPosition();
  // Within 3 units (3 squared is 9) the heading is left alone.
  if (d.getLengthSquared() < 9.0f) return;
  const hkvVec3 dir = TurnToward(Normalized(m_vVelocity), Normalized(d), maxAngle);
  SetDirection(dir);
  m_vVelocity = dir * m_vInitVelocity.getLength();
  Send(this, MSG_SET_VELOCITY, (intptr_t)&m_vVelocity, 0);
}

// ---------------------------------------------------------------- geometry helpers

hkvVec3 VProjectileBase_cl::TurnToward(const hkvVec3& currentIn, const hkvVec3& desiredIn, float maxAngle) {
  const hkvVec3 current = Normalized(currentIn);
  const hkvVec3 desired = Normalized(desiredIn);
  // A limit of 0 means no limit here: the direction snaps straight to the desired one.
  if ((current.x == desired.x && current.y == desired.y && current.z == desired.z) || maxAngle == 0.0f) return desired;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
  // no number; hence the clamp.
  const float angle = std::acos(hkvMath::clamp(current.dot(desired), -1.0f, 1.0f)) * DEG_PER_RAD;
  if (angle <= maxAngle) return desired;
  const hkvVec3 currentTurn = MathHelper::GetOrientationAlong(current);
  const hkvVec3 desiredTurn = MathHelper::GetOrientationAlong(desired);
  const float curYaw = currentTurn.x, curPitch = currentTurn.y, desYaw = desiredTurn.x, desPitch = desiredTurn.y;
  float yaw, pitch;
  const float dYaw = Wrap180(desYaw - curYaw);
  // Yaw is turned first, and the flight is levelled to pitch 0 until the remaining yaw fits the
  // limit. From yaw 170 to -170 the difference of -340 wraps to 20, so a limit of 5 gives 175.
  if (std::fabs(dYaw) > maxAngle) {
    yaw = dYaw > 0.0f ? curYaw + maxAngle : curYaw - maxAngle;
    pitch = 0.0f;
  } else {
    const float dPitch = Wrap180(desPitch - curPitch);
    if (std::fabs(dPitch) > maxAngle) {
      yaw = curYaw;
      pitch = dPitch > 0.0f ? curPitch + maxAngle : curPitch - maxAngle;
    } else {
      yaw = desYaw;
      pitch = desPitch;
    }
  }
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, pitch, yaw);
  // The first column is the matrix's x axis, the forward direction.
  return m.getColumn(0);
}

float VProjectileBase_cl::DistanceToSegment(hkvVec3& closest, const hkvVec3& a, const hkvVec3& b, const hkvVec3& p) {
  const hkvVec3 ab = b - a;
  const float length = ab.getLength();
  const hkvVec3 u = Normalized(ab);
  float t = (p - a).dot(u);
  // Points behind a are rejected, but points past b are measured to b. With a at the origin, b at
  // (10,0,0) and p at (14,3,0), t is cut from 14 to 10 and the distance is 5. If a equals b, t is
  // 0 and the result is the distance to a.
  if (t < 0.0f) return NO_LIMIT;
  if (t > length) t = length;
  closest = a + u * t;
  return (p - closest).getLength();
}
