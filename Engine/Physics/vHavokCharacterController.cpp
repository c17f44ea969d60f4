/*
 * Moves an upright capsule through the physics world on behalf of its owner. Step takes the
 * owner's motion delta, carries a local feet position through short strides, then follows the
 * ground or falls, and writes the position back once. TryMove decides how much of a stride is
 * possible by comparing penetration before and after it. The capsule used against low obstacles is
 * lifted by the step height, so they do not block, and Climb then raises the feet onto them.
 */
#include "Physics/vHavokCharacterController.h"

#include <cmath>

#include "Physics/vHavokPhysicsModule.h"
#include "Vision/VisObject3D_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(vHavokCharacterController, IVObjectComponent, &Vision::GetEngineModule())

START_VAR_TABLE(vHavokCharacterController, VTypedObject, "Havok Character Controller", 0, "vHavokCharacterController")
  DEFINE_VAR_FLOAT(vHavokCharacterController, Capsule_Radius, "Radius of the character's capsule", "30", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(vHavokCharacterController, Character_Top, "Centre of the capsule's upper sphere, from the feet", "0,0,150", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(vHavokCharacterController, Character_Bottom, "Centre of the capsule's lower sphere, from the feet", "0,0,30", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Static_Friction, "Static friction", "0", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Dynamic_Friction, "Dynamic friction", "0.8", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Max_Slope, "Steepest ground the character walks on, degrees", "75", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Character_Strength, "Force with which the character pushes", "1000", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Gravity_Scale, "Gravity factor", "1", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Jump_Height, "Jump height", "1.5", 0, 0)
  DEFINE_VAR_FLOAT(vHavokCharacterController, Step_Height, "Highest step the character climbs", "30", 0, 0)
END_VAR_TABLE

namespace {
// Longest part of a move tested at once, as a share of the radius.
constexpr float STRIDE_SHARE = 0.25f;
// At radius 30 a stride is 7.5 units, so moves beyond 3840 units are still covered in full but
// with longer strides.
constexpr int MAX_STRIDES = 512;
// Bisection steps toward a blocking contact.
constexpr int CONTACT_STEPS = 6;
// Penetration that a move may add without counting as blocked (rounding).
constexpr float PENETRATION_SLACK = 1e-3f;
}  // namespace

vHavokCharacterController::vHavokCharacterController() = default;

// The module keeps raw pointers, so the controller has to leave its lists before its memory goes.
vHavokCharacterController::~vHavokCharacterController() {
  if (m_bInWorld)
    if (vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance()) m->RemoveController(this);
}

bool vHavokCharacterController::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!dynamic_cast<VisObject3D_cl*>(pObject)) {
    sErrorMsgOut = "a character controller needs an object with a position";
    return false;
  }
  return true;
}

void vHavokCharacterController::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance();
  // Leaves under the old owner first, so a change of owner goes through a full removal and a fresh
  // join.
  if (m_bInWorld && m) m->RemoveController(this);
  m_bInWorld = false;
  m_pOwnerObject = dynamic_cast<VisObject3D_cl*>(pOwner);
  m_bStanding = false;
  m_fVerticalVelocity = 0.0f;
  // m_pOwnerObject must be set before this, because AddController reads the owner's position to
  // choose a grid cell.
  if (m_pOwnerObject && m) {
    m->AddController(this);
    m_bInWorld = true;
  }
}

void vHavokCharacterController::Initialize() {
  m_bStanding = false;
  m_fVerticalVelocity = 0.0f;
  m_bFly = false;
}

bool vHavokCharacterController::SetVariable(const char* szName, const char* szValue) {
  return szName && szValue && VisVariableList_cl::SetObjectVariable(this, szName, szValue);
}

bool vHavokCharacterController::GetVariable(const char* szName, VString& sValue) {
  return szName && VisVariableList_cl::GetObjectVariable(this, szName, sValue);
}

// Any property may be the radius, which the module's grid queries depend on, so every change lists
// the character again.
void vHavokCharacterController::OnVariableValueChanged(VisVariable_cl*, const char*) { OnOwnerTransformChanged(); }

void vHavokCharacterController::OnOwnerTransformChanged() {
  if (!m_bInWorld) return;
  if (vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance()) m->ListController(this);
}

// Listing again lets the module widen its query margin to a larger radius; without it, nearby
// queries could miss the character's edge.
void vHavokCharacterController::SetCapsuleRadius(float radius) {
  Capsule_Radius = radius;
  OnOwnerTransformChanged();
}

void vHavokCharacterController::SetCharacterTop(const hkvVec3& top) {
  Character_Top = top;
  OnOwnerTransformChanged();
}

void vHavokCharacterController::SetCharacterBottom(const hkvVec3& bottom) {
  Character_Bottom = bottom;
  OnOwnerTransformChanged();
}

void vHavokCharacterController::SetPosition(const hkvVec3& pos) {
  if (!pos.isValid()) return;
  m_fVerticalVelocity = 0.0f;
  if (m_pOwnerObject) m_pOwnerObject->SetPosition(pos);
}

hkvVec3 vHavokCharacterController::GetPosition() const { return m_pOwnerObject ? m_pOwnerObject->GetPosition() : hkvVec3(); }

void vHavokCharacterController::SetFlyState(bool fly) {
  m_bFly = fly;
  m_fVerticalVelocity = 0.0f;
}

void vHavokCharacterController::SetCollisionInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith) {
  m_iFilterInfo = vHavokPhysicsModule::CalcFilterInfo(layer, systemGroup, subSystemId, subSystemDontCollideWith);
}

vHavokGeometry::Capsule vHavokCharacterController::GetCapsule(const hkvVec3& feet) const {
  vHavokGeometry::Capsule c;
  c.x = feet.x;
  c.y = feet.y;
  c.z0 = feet.z + Character_Bottom.z;
  // Only the z parts of the two centres are used. A top below the bottom collapses the capsule to
  // a sphere, which keeps z0 <= z1 for the distance tests.
  c.z1 = hkvMath::Max(feet.z + Character_Top.z, c.z0);
  c.r = GetRadius();
  return c;
}

vHavokGeometry::Capsule vHavokCharacterController::GetLiftedCapsule(const hkvVec3& feet) const {
  vHavokGeometry::Capsule c = GetCapsule(feet);
  // With feet at 0, step height 30 and radius 30, the lower centre rises from 30 to 60, so the
  // lowest point sits at 30.
  const float lowest = feet.z + hkvMath::Max(Step_Height, 0.0f) + c.r;
  if (c.z0 < lowest) c.z0 = lowest;
  if (c.z1 < c.z0) c.z1 = c.z0;
  return c;
}

float vHavokCharacterController::Penetration(const hkvVec3& feet) const {
  const vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance();
  if (!m) return 0.0f;
  return m->GetPenetration(GetLiftedCapsule(feet), GetCapsule(feet), m_iFilterInfo, Max_Slope, this);
}

void vHavokCharacterController::Climb(hkvVec3& feet) const {
  const vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance();
  float ground;
  // Only raises the feet. Going down is left to the end of Step, which can tell a low step from a
  // drop.
  if (m && m->FindSupport(feet.x, feet.y, feet.z + hkvMath::Max(Step_Height, 0.0f), m_iFilterInfo, Max_Slope, ground) && ground > feet.z)
    feet.z = ground;
}

// Returns true only when the whole delta was covered. A partial move still advances the feet and
// returns false, so callers compare positions to learn whether anything moved.
bool vHavokCharacterController::TryMove(hkvVec3& feet, const hkvVec3& delta, float& penetration, bool climb) const {
  if (delta.isZero()) return false;
  // Free means no deeper than the current penetration, not zero penetration, so a character that
  // already overlaps something can still move out of it.
  auto free = [&](float share) { return Penetration(feet + delta * share) <= penetration + PENETRATION_SLACK; };
  float share = 1.0f;
  if (!free(1.0f)) {
    // As far toward the obstacle as it lets the character go.
    float lo = 0.0f, hi = 1.0f;
    // Six halvings settle the share to 1/64 of the delta. lo is the last share known to be free,
    // so the feet never take a blocked one.
    for (int i = 0; i < CONTACT_STEPS; ++i) {
      const float mid = (lo + hi) * 0.5f;
      (free(mid) ? lo : hi) = mid;
    }
    share = lo;
    if (share <= 0.0f) return false;
  }
  feet += delta * share;
  if (climb) Climb(feet);
  // Becomes the baseline for the next stride, measured after any climb.
  penetration = Penetration(feet);
  return share >= 1.0f;
}

void vHavokCharacterController::Step(float dt) {
  vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance();
  if (!m_pOwnerObject || !m) return;
  hkvVec3 feet = m_pOwnerObject->GetPosition();
  hkvVec3 delta = m_pOwnerObject->GetMotionDelta();
  // Cleared before the position check, so a delta is used once and does not pile up for a later
  // step.
  m_pOwnerObject->ResetMotionDelta();
  if (!feet.isValid()) return;
  if (!delta.isValid()) delta.setZero();
  const float r = GetRadius();
  float penetration = Penetration(feet);

  // The move in strides of a quarter of the radius; a blocked stride slides along
  // the obstacle axis by axis.
  hkvVec3 move = m_bFly ? delta : hkvVec3(delta.x, delta.y, 0.0f);
  const float length = move.getLength();
  if (length > 0.0f) {
    const float stride = hkvMath::Max(r * STRIDE_SHARE, 0.5f);
    // At radius 30, a move of 100 gives ceil(100 / 7.5) = 14 strides of about 7.14 units.
    const int n = (int)hkvMath::clamp(std::ceil(length / stride), 1.0f, (float)MAX_STRIDES);
    const hkvVec3 step = move / (float)n;
    const bool climb = !m_bFly && m_bStanding;
    for (int i = 0; i < n; ++i) {
      if (TryMove(feet, step, penetration, climb)) continue;
      bool moved = false;
      for (int axis = 0; axis < 3; ++axis) {
        hkvVec3 part;
        // Only one component is set. A zero component makes TryMove return at once, so walking
        // never slides along z.
        part[axis] = step[axis];
        const hkvVec3 before = feet;
        TryMove(feet, part, penetration, climb);
        moved = moved || !(feet == before);
      }
      // No axis gave way, so the remaining identical strides would fare no better.
      if (!moved) break;
    }
  }

  if (m_bFly) {
    m_bStanding = false;
    m_fVerticalVelocity = 0.0f;
  } else {
    const float stepHeight = hkvMath::Max(Step_Height, 0.0f);
    float ground = 0.0f;
    const bool hasGround = m->FindSupport(feet.x, feet.y, feet.z + stepHeight, m_iFilterInfo, Max_Slope, ground);
    // The support may lie above or below the feet. With step height 30, ground 20 below is
    // followed, while ground 40 below starts a fall.
    if (m_bStanding && hasGround && feet.z - ground <= stepHeight) {
      // Walking: the feet follow the ground, down steps no higher than the step height.
      feet.z = ground;
      m_fVerticalVelocity = 0.0f;
    } else {
      // Velocity is updated before position: from rest with dt 0.02 and scale 1 it becomes -19.62,
      // and the feet drop about 0.39.
      m_fVerticalVelocity -= GRAVITY * Gravity_Scale * dt;
      const float z = feet.z + m_fVerticalVelocity * dt;
      // Tested against the new height, so a fast fall that would pass the ground in one step lands
      // on it instead.
      if (hasGround && z <= ground) {
        feet.z = ground;
        m_fVerticalVelocity = 0.0f;
        m_bStanding = true;
      } else if (std::isfinite(z)) {
        feet.z = z;
        m_bStanding = false;
      }
    }
  }
  // Everything above worked on a local copy, so the owner moves once however many strides were
  // taken.
  m_pOwnerObject->SetPosition(feet);
}
