// The character's movement: its character controller and collision switching,
// extra moving (a short forced displacement), the host's move positions, ground
// height and landing tests, the flying test, facing, the head turn and the
// twelve attack slots around the character.
#include <cmath>

#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Physics/VisPhysicsRaycastAllResults_cl.h"
#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Physics/vHavokSweepResult.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Vision.h"

namespace {
// Collision layers of a character whose collision is off.
constexpr int LAYER_OFF_PLAYER = 18;
// Picked by object type in SetCollisionEnable: a character that is not a player goes to this layer
// when its collision is switched off.
constexpr int LAYER_OFF_OTHER = 20;
// A layer the library leaves alone unless the character is the own player.
constexpr int LAYER_KEPT = 15;
// Seconds between two tries of the own player to switch collision on.
constexpr float COLLISION_RETRY = 0.05f;
// Extra time an extra moving is given beyond its duration.
constexpr float EXTRA_MOVE_GRACE = 0.2f;
// Engine object flag set while the landing test finds no ground.
constexpr unsigned int OBJECTFLAG_NO_LAND = 0x20000;
// Identity status bits the movement reads.
constexpr uint32_t STATUS_NO_MOVE_TICK = 0x4;
// Asked when an extra moving has run out: under this status the fixed motion delta is left on,
// even with no motion delta waiting.
constexpr uint32_t STATUS_KEEP_MOTION_DELTA = 0x1 | 0x400;
// Filter word of the landing ray.
constexpr uint32_t LAND_RAY_FILTER = (uint32_t)-159;
// The landing ray is given room for this many hits, and CheckLandZPos treats a ray with more hits
// than that as having found no ground.
constexpr int LAND_RAY_RESULTS = 10;

// Each slot spans 30 degrees of the ring. The FindTargetPos overloads and GetTargetAngle work with
// 30, 5, 11 and 12 as plain numbers, so another slot count needs changes there too.
constexpr int SLOT_COUNT = CMover::ATTACK_SLOTS;
bool IsSlot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }
// Wraps a neighbour index in both directions. The % operator keeps the sign of a negative number,
// so the count is added before the second %: -2 becomes 10 and 13 becomes 1.
int RingSlot(int slot) { return ((slot % SLOT_COUNT) + SLOT_COUNT) % SLOT_COUNT; }
}  // namespace

// ---------------------------------------------------------------- physics set-up

vHavokCharacterController* CMover::GetPhysicsControl() const {
  return static_cast<vHavokCharacterController*>(GetComponentOfBaseType(V_RUNTIME_CLASS(vHavokCharacterController)));
}

// A character without a controller counts as not standing, which IsFlying turns into flying.
bool CMover::IsPhysicsControlStanding() const {
  const vHavokCharacterController* c = GetPhysicsControl();
  return c && c->IsStanding();
}

// A negative radius asks for a capsule measured from the bounding box; otherwise the given radius
// and height are used. All refusals come before the old controller is removed, so a refused call
// leaves the character with the controller it had.
void CMover::SetupPhysicsAndBound(float radius, float height, float scale) {
  if (IsOnItsWayOut()) return;  // no controller for a character on its way out
  if (!std::isfinite(radius) || !std::isfinite(height) || !std::isfinite(scale) || !(scale > 0.0f)) {
    CDebugLog::GetInstance()->ShowLog(0, "SetupPhysicsAndBound>> Bad values (radius %f, height %f, scale %f) (%s)", radius, height, scale,
                                      GetName());
    return;
  }
  hkvAlignedBBox box;
  if (GetType() == OBJECT_TYPE_PLAYER) {
    box = m_pEquip ? m_pEquip->GenerateBoundBox() : hkvAlignedBBox(hkvVec3(), hkvVec3());
  } else if (GetMesh()) {
    box = GetMesh()->GetBoundingBox();
  }
  // The capsule taken from the box needs a box with width and height.
  if (radius < 0.0f && (!box.isValid() || !(box.m_vMax.x > box.m_vMin.x) || !(box.m_vMax.z > box.m_vMin.z))) {
    CDebugLog::GetInstance()->ShowLog(0, "SetupPhysicsAndBound>> No bounding box for the capsule (%s)", GetName());
    return;
  }
  SetCastShadows(GetCastShadows());

  // A character has one controller: a new set-up replaces it.
  if (vHavokCharacterController* old = GetPhysicsControl()) RemoveComponent(old);
  VSmartPtr<vHavokCharacterController> c = new vHavokCharacterController();
  c->Initialize();
  // The controller's sizes are divided by the scale while the members keep the undivided ones:
  // with scale 2, a radius of 30 is stored as 30 and handed over as 15.
  const float s = 1.0f / scale;
  if (radius < 0.0f) {
    // For a box 100 wide reaching from z 0 to 180, at scale 1, the radius is 28, the capsule top
    // lies at 180 - 28 + 5 = 157 and the bottom at 28 + 0 + 5 = 33.
    m_fCapsuleRadius = (box.m_vMax.x - box.m_vMin.x) * 0.28f;
    m_fCapsuleHeight = box.m_vMax.z - box.m_vMin.z;
    c->SetCapsuleRadius(s * m_fCapsuleRadius);
    c->SetCharacterTop(hkvVec3(0.0f, 0.0f, box.m_vMax.z - s * m_fCapsuleRadius + 5.0f));
    c->SetCharacterBottom(hkvVec3(0.0f, 0.0f, s * m_fCapsuleRadius + box.m_vMin.z + 5.0f));
  } else {
    m_fCapsuleRadius = hkvMath::Max(radius, 1.0f);
    m_fCapsuleHeight = height;
    float t = height - 2.0f * m_fCapsuleRadius;
    // Without this a low character would get a top below its bottom. Radius 30 and height 80 give
    // t = 20, which is raised to 31, one unit above the bottom at scale 1.
    if (m_fCapsuleRadius > t) t = m_fCapsuleRadius + 1.0f;
    c->SetCapsuleRadius(s * m_fCapsuleRadius);
    c->SetCharacterTop(hkvVec3(0.0f, 0.0f, s * t + 5.0f));
    c->SetCharacterBottom(hkvVec3(0.0f, 0.0f, s * m_fCapsuleRadius + 5.0f));
  }
  c->SetStaticFriction(0.2f);
  c->SetDynamicFriction(0.8f);
  c->SetMaxSlope(GetType() == OBJECT_TYPE_PLAYER ? 50.0f : 90.0f);
  if (GetType() == OBJECT_TYPE_PLAYER) c->SetCharacterStrength(0.0f);
  c->SetGravityScale(1.0f);
  c->SetStepHeight(40.0f);
  c->SetVariable("Jump_Height", "2.2");
  AddComponent(c);
  SetHitCylinder(m_fCapsuleRadius, m_fCapsuleHeight);
}

// Switching off works at once, while switching on can be put off or refused. m_iCollisionEnabled
// is also 1 while a retry is still pending, so it tells what was asked for and not which layer the
// controller is on.
void CMover::SetCollisionEnable(int enable) {
  const CallOut callOut(this);
  if (!IsMyPlayer() && m_byCollisionLayer == LAYER_KEPT) return;
  vHavokCharacterController* c = GetPhysicsControl();
  if (enable == 0) {
    // Clearing the timer and its value drops a pending retry, which would otherwise switch the
    // collision back on after this call.
    m_fCollisionRetryTimer = 0.0f;
    m_fCollisionRetryValue = 0.0f;
    m_iCollisionEnabled = 0;
    if (c) c->SetCollisionInfo(GetType() == OBJECT_TYPE_PLAYER ? LAYER_OFF_PLAYER : LAYER_OFF_OTHER, m_byCollisionGroup, 1, 1);
    return;
  }
  // A positive result holds back only the own player. For other characters the collision is
  // switched on even when something is in the way.
  const float v = CheckCollisionEnable();
  if (v > 0.0f && IsMyPlayer()) {
    // Something stands in the way: ask again shortly (ThinkFunction).
    m_fCollisionRetryTimer = COLLISION_RETRY;
    m_fCollisionRetryValue = v;
    m_iCollisionEnabled = 1;
    return;
  }
  // While the hold is set, the request ends here and leaves the layer, the enabled state and the
  // retry values as they were. Switching off does not ask for the hold.
  if (m_iCollisionHold != 0) return;
  m_fCollisionRetryTimer = 0.0f;
  m_fCollisionRetryValue = 0.0f;
  m_iCollisionEnabled = 1;
  if (c) c->SetCollisionInfo(m_byCollisionLayer, m_byCollisionGroup, 1, 1);
}

// Only a change of the value reaches the controller, so repeated calls cost nothing. The
// controller gets 0 for off, 1 for a player and 2 for any other character.
void CMover::SetFixedMotionDelta(unsigned char on) {
  if (on == m_byFixedMotionDelta) return;
  m_byFixedMotionDelta = on;
  if (vHavokCharacterController* c = GetPhysicsControl()) c->SetFixedMotionDelta(on == 0 ? 0 : (GetType() == OBJECT_TYPE_PLAYER ? 1 : 2));
}

void CMover::SetPosition_ForLua(const hkvVec3& position) {
  const CallOut callOut(this);
  // A place that is not made of finite numbers is refused (scripts pass what they computed).
  if (!position.isValid()) return;
  // The controller is moved along with the entity, so that the two do not disagree about where the
  // character is.
  if (vHavokCharacterController* c = GetPhysicsControl()) c->SetPosition(position);
  SetPosition(position);
}

int CMover::IsOnRigidBody(vHavokRigidBody* body) {
  const vHavokCharacterController* c = GetPhysicsControl();
  const vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  if (!c || !physics) return 0;
  vHavokSweepResult hit;
  // The sweep moves the controller's shape 50 units down and asks for a single hit, so a body
  // lying beneath another object is not reported.
  if (physics->PerformSweep(&hit, 1, c, hkvVec3(0.0f, 0.0f, -1.0f), 50.0f) < 1) return 0;
  return body && hit.m_pHitComponent == body ? 1 : 0;
}

// ---------------------------------------------------------------- extra moving

void CMover::SetExtraMoving(float x, float y, float duration, unsigned char flag) {
  const CallOut callOut(this);
  // The target is a world position, not a distance. ProcessExtraMoving reads a target with both
  // coordinates near zero as no extra moving. A duration of 0.5 gives the moving 0.7 seconds
  // before it is ended.
  m_fExtraMoveX = x;
  m_fExtraMoveY = y;
  m_fExtraMoveDuration = duration;
  m_byExtraMoveFlag = flag;
  m_fExtraMoveTime = duration + EXTRA_MOVE_GRACE;
  SetFixedMotionDelta(1);
}

void CMover::AddExtraMoving(float dx, float dy, float duration) {
  const CallOut callOut(this);
  // A moving under way has its target shifted, so several pushes add up; otherwise the target is
  // measured from where the character stands now.
  if (m_fExtraMoveTime > 0.0f) {
    m_fExtraMoveX += dx;
    m_fExtraMoveY += dy;
  } else {
    m_fExtraMoveX = GetPosition().x + dx;
    m_fExtraMoveY = GetPosition().y + dy;
  }
  // The longer duration wins and the time starts again: adding 0.2 seconds to a moving of 0.3
  // keeps 0.3 and sets the time to 0.5.
  m_fExtraMoveDuration = hkvMath::Max(m_fExtraMoveDuration, duration);
  m_fExtraMoveTime = m_fExtraMoveDuration + EXTRA_MOVE_GRACE;
  SetFixedMotionDelta(1);
}

void CMover::ProcessExtraMoving() {
  if (std::fabs(m_fExtraMoveX) < 0.001f && std::fabs(m_fExtraMoveY) < 0.001f) return;
  const CallOut callOut(this);
  const float dt = Vision::GetTimer()->GetTimeDifference();
  if (m_fExtraMoveTime > 0.0f) {
    const float dx = m_fExtraMoveX - GetPosition().x, dy = m_fExtraMoveY - GetPosition().y;
    // Being within 3 units on both axes counts as arrival. The steps below shrink with the
    // remaining way and would hardly ever meet the target exactly.
    if (std::fabs(dx) < 3.0f && std::fabs(dy) < 3.0f) {
      ClearExtraMoving();
      SetDamageMove(0);
    } else {
      m_fExtraMoveTime -= dt;
      // The share of the way this frame covers; all of it when the duration is used up.
      const float share = m_fExtraMoveDuration > 0.0f ? dt / m_fExtraMoveDuration : 1.0f;
      // The share is taken of the way still left, not of the whole way. With 100 units left, a
      // duration of 0.2 and frames of 0.02, the first step is 10 units and the next 9, if the
      // character followed the first.
      float sx = share * dx, sy = share * dy;
      // A frame longer than the duration gives a share above 1; the step is then cut to the way
      // left so that the character does not overshoot.
      if (std::fabs(sx) > std::fabs(dx)) sx = dx;
      if (std::fabs(sy) > std::fabs(dy)) sy = dy;
      IncMotionDeltaUser(hkvVec3(sx, sy, 0.0f));
    }
  } else {
    // This has to come before ReleaseExtraMoving, which clears the target that the distance is
    // measured to.
    ForceSyncExtraMoving();
    SetDamageMove(0);
    ReleaseExtraMoving();
    // ReleaseExtraMoving may just have queued the rest of the way, so the fixed motion delta stays
    // on while any user delta is waiting.
    if (!GetMotionDeltaUser().isZero()) SetFixedMotionDelta(1);
    else if (!IsStatus(STATUS_KEEP_MOTION_DELTA)) SetFixedMotionDelta(0);
  }
  m_vMovement[1] = GetPosition();
}

void CMover::ReleaseExtraMoving() {
  if (std::fabs(m_fExtraMoveX) < 0.001f && std::fabs(m_fExtraMoveY) < 0.001f) return;
  const CallOut callOut(this);
  // The exact comparison holds only for a duration set as this same constant. Such a moving gets
  // its whole remaining way at once; with other durations the rest of the way is dropped.
  if (m_fExtraMoveDuration == 0.1f) {
    const hkvVec3& delta = GetMotionDeltaUser();
    // What is already queued is subtracted, so that the sum ends on the target: with 50 units left
    // and 20 queued, 30 are added.
    IncMotionDeltaUser(hkvVec3(m_fExtraMoveX - GetPosition().x - delta.x, m_fExtraMoveY - GetPosition().y - delta.y, 0.0f));
  }
  ClearExtraMoving();
}

// Moves nothing. It only notes the position of a monster that ended its extra moving 200 units or
// more from the target, for PopWrongPosInfo to hand out.
void CMover::ForceSyncExtraMoving() {
  const float dx = m_fExtraMoveX - GetPosition().x, dy = m_fExtraMoveY - GetPosition().y;
  if (std::sqrt(dx * dx + dy * dy) >= 200.0f && GetType() == OBJECT_TYPE_MONSTER) StoreWrongPosInfo();
}

void CMover::StoreWrongPosInfo() {
  const uint32_t now = Vision::GetTimer()->GetTickCount();
  // The unsigned difference stays right when the tick counter wraps. A new position is noted only
  // when more than 60 ticks have passed since the last one was handed out.
  if (!(now - m_dwWrongPosTick > 60u)) return;
  if (!m_vWrongPosLast.isZero() && m_vWrongPosLast == GetPosition()) return;
  m_vWrongPosPending = GetPosition();
}

// Hands a noted position out once. It becomes the last one, which keeps StoreWrongPosInfo from
// noting the same place again, and the waiting time starts here. A zero vector means that nothing
// is noted.
bool CMover::PopWrongPosInfo(hkvVec3& out) {
  if (m_vWrongPosPending.isZero(0.00001f)) return false;
  out = m_vWrongPosPending;
  m_vWrongPosLast = m_vWrongPosPending;
  m_vWrongPosPending.setZero();
  m_dwWrongPosTick = Vision::GetTimer()->GetTickCount();
  return true;
}

// ---------------------------------------------------------------- the host's move positions

void CMover::SetMovePosition(float x, float y) {
  m_MovePos = {x, y};
  m_PendingMovePos = {x, y};
  m_MoveOffset = {GetPosition().x - x, GetPosition().y - y};
}

void CMover::MoveingClientStop() {
  m_iMoving = 0;
  // The position is kept as pending before it is cleared, so CheckMoveTick can take the move up
  // again later. MoveingValueClear drops the pending one as well.
  m_PendingMovePos = m_MovePos;
  m_MovePos = tagMOVE_POS();
}

void CMover::MoveingValueClear() {
  m_iMoving = 0;
  m_MovePos = tagMOVE_POS();
  m_PendingMovePos = tagMOVE_POS();
  m_MoveOffset = tagMOVE_POS();
  m_PathList.clear();
}

int CMover::CheckMoveTick(short) {
  if (IsStatus(STATUS_NO_MOVE_TICK)) return 0;
  if (std::fabs(m_MovePos.x) >= 0.001f || std::fabs(m_MovePos.y) >= 0.001f) return 1;
  // A pending position is taken up only in motion classes 1 to 6; in other classes it stays
  // pending for a later call.
  if (m_sMotionClass < 1 || m_sMotionClass > 6) return 0;
  if (std::fabs(m_PendingMovePos.x) < 0.001f && std::fabs(m_PendingMovePos.y) < 0.001f) return 0;
  m_MovePos = m_PendingMovePos;
  m_PendingMovePos = tagMOVE_POS();
  return 1;
}

// ---------------------------------------------------------------- ground

bool CMover::GetHeight(hkvVec3& point, float reach, VisBaseEntity_cl* ignore, float above) {
  // With z 100 and reach 50 the trace runs from 150 down to 50; with above set to 10 it starts at
  // 110 instead. The point changes only when something is hit.
  const hkvVec3 start(point.x, point.y, above > 0.0f ? point.z + above : point.z + reach);
  const hkvVec3 end(point.x, point.y, point.z - reach);
  VisTraceLineInfo_t info;
  if (!Vision::CollisionToolkit.TraceLine(start, end, VisCollisionToolkit_cl::VIS_TRACE_ALL, ignore, nullptr, &info)) return false;
  point.z = info.touchPoint.z;
  return true;
}

// More than a query: besides writing the ground height into the point, it reports the kind of
// ground through OnChangeGroundState and sets or removes the no-land flag. Without a physics
// module the ray has no hits and the flag is set.
bool CMover::CheckLandZPos(hkvVec3& point, float reach, float above) {
  const CallOut callOut(this);
  const vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  VisPhysicsRaycastAllResults_cl ray(LAND_RAY_RESULTS);
  ray.vRayStart.set(point.x, point.y, above > 0.0f ? point.z + above : point.z + reach);
  ray.vRayEnd.set(point.x, point.y, point.z - reach);
  ray.iCollisionFilterInfo = LAND_RAY_FILTER;
  if (physics) physics->PerformRaycast(&ray);
  if (ray.GetTotalHits() > 0 && ray.GetTotalHits() <= LAND_RAY_RESULTS) {
    for (int i = 0; i < ray.GetNumHits(); ++i) {
      const VisPhysicsHit_t& hit = ray.GetHit(i);
      if (hit.eHitType == VIS_TRACETYPE_STATICGEOMETRY) {
        const int layer = vHavokPhysicsModule::GetLayer(hit.iHitFilterInfo);
        if (layer == LAYER_KEPT || layer == LAYER_OFF_PLAYER) continue;
        OnChangeGroundState(1);
      } else if (hit.eHitType == VIS_TRACETYPE_ENTITYPOLY || hit.eHitType == VIS_TRACETYPE_ENTITYBOX) {
        const VisTypedEngineObject_cl* object = hit.pHitObject;
        if (object && object->IsOfType(VAlphaStaticEntity_cl::GetClassTypeId())) {
          // Level geometry that fades for the characters is ground only when its kind says so.
          if (static_cast<const VAlphaStaticEntity_cl*>(object)->GetKindValue() != VAlphaStaticEntity_cl::LANDING_KIND) continue;
        } else {
          // Any other entity holds the character only by a keyframed or fixed rigid body.
          const vHavokRigidBody* body =
              object ? static_cast<const vHavokRigidBody*>(object->GetComponentOfBaseType(V_RUNTIME_CLASS(vHavokRigidBody))) : nullptr;
          if (!body || !body->IsActive() ||
              (body->GetMotionType() != vHavokRigidBody::MotionType_KEYFRAMED && body->GetMotionType() != vHavokRigidBody::MotionType_FIXED))
            continue;
          OnChangeGroundState(0);
        }
      }
      // The first accepted hit in the order of the results decides. Fading geometry of the landing
      // kind and hits of other types get here without a call to OnChangeGroundState.
      point.z = hit.vImpactPoint.z;
      RemoveObjectFlag(OBJECTFLAG_NO_LAND);
      return true;
    }
  }
  SetObjectFlag(OBJECTFLAG_NO_LAND);
  return false;
}

int CMover::IsFlying() {
  // A forced hit overrules everything below, and after it the landed state. Only when neither
  // applies is the ground tested.
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 1 ? 1 : 0;
  if (m_iLanded) return 0;
  const int frame = (int)Vision::FrameDriver.GetFrameCount();
  // The test runs once per frame; further calls in the same frame return the stored result, even
  // if the character has moved in between.
  if (m_iFlyingTestFrame != frame) {
    m_iFlyingTestFrame = frame;
    const bool standing = IsPhysicsControlStanding();
    m_iFlyingTestResult = standing ? 0 : 1;
    if (standing) {
      // The point lies 200 below the character and the reach is 200, so the trace runs from its
      // position to 400 below it. From z 500, ground found at 485 is 15 away and counts as flying,
      // while finding no ground leaves a standing character not flying.
      hkvVec3 ground(GetPosition().x, GetPosition().y, GetPosition().z - 200.0f);
      if (GetHeight(ground, 200.0f, this, 0.0f) && GetPosition().z - ground.z > 10.0f) m_iFlyingTestResult = 1;
    }
  }
  return m_iFlyingTestResult;
}

// ---------------------------------------------------------------- facing

void CMover::SetDirectionTo(const hkvVec3& target) {
  const CallOut callOut(this);
  const hkvVec3 dir(target.x - GetPosition().x, target.y - GetPosition().y, 0.0f);
  // A target straight above or below gives no direction: the character keeps its facing.
  if (!dir.isValid() || dir.isZero()) return;
  SetDirection(dir);
  // The quarter turn brings the facing in line with GetYawFromVector, where a direction along
  // negative y has yaw 0.
  IncOrientation(hkvVec3(90.0f, 0.0f, 0.0f));
}

void CMover::SetDirectionYaw(float yaw, unsigned char) { SetOrientationYaw(yaw); }

void CMover::SetOrientationYaw(float yaw) {
  const CallOut callOut(this);
  SetOrientation(yaw, GetOrientation().y, GetOrientation().z);
}

// Yields a yaw above -180 and up to 180. The direction (0, -1) gives 0, (1, 0) gives 90 and (-1,
// 0) gives 270, which becomes -90. A vector without horizontal length gives 90.
float CMover::GetYawFromVector(const hkvVec3& v) {
  hkvVec3 n(v.x, v.y, 0.0f);
  if (n.getLength() >= 0.000001f) n.normalize();
  // Rounding can push the normalized value slightly past 1, for which acos has no result.
  const float d = hkvMath::clamp(-n.y, -1.0f, 1.0f);
  float yaw = std::acos(d) * 57.2957763671875f;
  if (v.x < 0.0f) yaw = 360.0f - yaw;
  if (yaw > 180.0f) yaw -= 360.0f;
  return yaw;
}

// ---------------------------------------------------------------- head and arm

void CMover::TurnHead(float delta, float rate, float minimum, float maximum, uint32_t time) {
  if (m_iHeadBone == -1 || m_iLookAxis < 0 || m_iLookAxis > 2) return;
  const float change = delta * rate;
  // The angle is a running sum, so one value that is not a number would stay in it for good.
  if (!std::isfinite(change)) return;
  float& angle = m_fHeadAngle[m_iLookAxis];
  angle += change;
  if (angle > maximum) angle = maximum;
  else if (angle < minimum) angle = minimum;
  hkvQuat rotation;
  rotation.setFromEulerAngles(m_fHeadAngle[2], m_fHeadAngle[1], m_fHeadAngle[0]);
  VAnimationEntity_cl::TurnHead(rotation, time);
  if (m_pEquip) m_pEquip->TurnHead(rotation, time);
}

void CMover::RelaxHead(float rate, uint32_t time) {
  const CallOut callOut(this);
  if (m_iLookAxis < 0 || m_iLookAxis > 2) return;
  const float angle = m_fHeadAngle[m_iLookAxis];
  // The limit of 0 stops the head at the middle: from angle 10 with rate 0.2 the change is -18,
  // and the result of -8 is raised to 0.
  if (angle > 0.0f) TurnHead(-90.0f, rate, 0.0f, 45.0f, time);
  else if (angle < 0.0f) TurnHead(90.0f, rate, -45.0f, 0.0f, time);
}

int CMover::UpdateLookatArmRotation(float seconds) {
  const CallOut callOut(this);
  const int result = VAnimationEntity_cl::UpdateLookatArmRotation(this, seconds);
  if (m_pEquip) m_pEquip->LookatArm(GetArmRotationState());
  return result;
}

float CMover::RestoreLookatArmRotation(float seconds) {
  if (IsArmFresh()) return 1.0f;
  const CallOut callOut(this);
  const float result = VAnimationEntity_cl::RestoreLookatArmRotation(this, seconds);
  if (m_pEquip) {
    // A result of 1 means that the arm is back at rest, so the equipment is reset instead of being
    // given one more rotation.
    if (result != 1.0f) m_pEquip->LookatArm(GetArmRotationState());
    else m_pEquip->ResetLookatArm();
  }
  return result;
}

// ---------------------------------------------------------------- attack slots

unsigned char CMover::FindTargetPos(float from, float to, E_MOVESIDE_TYPE side) {
  // Angles outside the half ring (or not numbers) are brought into it.
  from = std::isfinite(from) ? hkvMath::clamp(from, 0.0f, 180.0f) : 0.0f;
  to = std::isfinite(to) ? hkvMath::clamp(to, 0.0f, 180.0f) : 0.0f;
  int first = (int)(from / 30.0f);
  if ((int)from % 30 != 0 && (float)(first * 30) > from && first > 0) --first;
  int last = (int)(to / 30.0f);
  // A range that ends inside a slot includes that slot: from 30 to 100 gives first 1 and last 4,
  // so slots 1, 2 and 3 are looked at. An empty range skips the loop and returns the first slot.
  if ((int)to % 30 != 0 && to > (float)(first * 30)) last = hkvMath::Min(last + 1, 5);
  int best = first, least = 50;
  for (int i = first; i < last; ++i) {
    if (side != MOVESIDE_MIRROR_ONLY) {
      const int c = m_byAttackSlot[i];
      if (c == 0) return (unsigned char)i;
      if (c < least) {
        least = c;
        best = i;
      }
    }
    if (side != MOVESIDE_NEAR_ONLY) {
      // The slot at the same angle on the other side of the ring: slot 1, from 30 to 60 degrees,
      // pairs with slot 10, from 300 to 330. The near slot is looked at first, so it wins a tie.
      const int mirror = SLOT_COUNT - 1 - i;
      const int c = m_byAttackSlot[mirror];
      if (c == 0) return (unsigned char)mirror;
      if (c < least) {
        least = c;
        best = mirror;
      }
    }
  }
  return (unsigned char)best;
}

unsigned char CMover::FindTargetPos(CMover* attacker) {
  // 255 is no slot. SetTargetPosFlag ignores it, but ClearTargetPosFlag reads it as an order to
  // empty the whole ring, so a caller must not pass this result on unchecked.
  if (!attacker) return 255;
  int yaw = (int)GetYawFromVector(attacker->GetPosition() - GetPosition());
  // Brings the yaw to 0 up to 359 so that it can be divided into slots: -45 becomes 315, which is
  // slot 10.
  if (yaw < 0) yaw += 360;
  int s = yaw / 30;
  if (s > 11) s -= 12;
  auto count = [&](int slot) { return (int)m_byAttackSlot[RingSlot(slot)]; };
  // An empty slot is taken in order of nearness, the lower neighbour before the higher one. The
  // comparisons below run only when all five slots are occupied.
  for (int offset : {0, -1, 1, -2, 2})
    if (count(s + offset) == 0) return (unsigned char)RingSlot(s + offset);
  const int c = count(s);
  if (c <= count(s - 1) && c <= count(s + 1)) return (unsigned char)s;
  if (c == count(s - 1) + 1) return (unsigned char)RingSlot(s - 1);
  if (c == count(s + 1) + 1) return (unsigned char)RingSlot(s + 1);
  if (c <= count(s - 2) && c <= count(s + 2)) return (unsigned char)s;
  if (c >= count(s - 2) + 1) return (unsigned char)RingSlot(s - 2);
  if (c >= count(s + 2) + 1) return (unsigned char)RingSlot(s + 2);
  return (unsigned char)s;
}

void CMover::SetTargetPosFlag(unsigned char slot) {
  if (!IsSlot(slot)) return;
  ++m_byAttackSlot[slot];
  ++m_byAttackerCount;
}

void CMover::ClearTargetPosFlag(unsigned char slot) {
  if (slot == 255) {
    for (uint8_t& c : m_byAttackSlot) c = 0;
    m_byAttackerCount = 0;
    return;
  }
  // Releasing an empty slot must not lower the total, which would then no longer match the sum of
  // the slots.
  if (!IsSlot(slot) || m_byAttackSlot[slot] == 0) return;
  --m_byAttackSlot[slot];
  if (m_byAttackerCount > 0) --m_byAttackerCount;
}

unsigned char CMover::GetCountTargetPosFlag(unsigned char slot) const { return IsSlot(slot) ? m_byAttackSlot[slot] : 0; }

// Gives the upper edge of the slot, so slot 0 gives 30 and slot 11 gives 360. The remainder turns
// 255 into angle 0.
float CMover::GetTargetAngle(unsigned char slot) const { return (float)((slot + 1) % 256) * 30.0f; }

// The result is an offset from the centre of the ring, not a world position; the caller has to add
// the position it wants the ring around.
hkvVec3 CMover::GetTargetPos(unsigned char slot, float distance) const {
  hkvMat3 r;
  r.setFromEulerAngles(0.0f, 0.0f, GetTargetAngle(slot));
  return r * hkvVec3(0.0f, -distance, 0.0f);
}
