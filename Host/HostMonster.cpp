/*
 * Gives a monster its identity, body and hit spheres, and walks it to a place beside a target.
 * Approach claims a slot on the target, stores the destination and starts the run; ThinkFunction
 * then covers the way frame by frame and sets the flag that HasArrived returns. The destination is
 * fixed by Approach, so a target that moves later is not followed.
 */
#include "HostMonster.h"

#include "Effects/VTrapBase_cl.h"

#include <cstdio>

#include "HostTimeline.h"
#include "Vision/Vision.h"

// Registers the class for creation by name, which HostMonsterManager relies on.
V_IMPLEMENT_DYNCREATE(HostMonster, CMover, &Vision::GetEngineModule())

namespace {
constexpr float WALK_SPEED = 300.0f;  // units per second
}  // namespace

const char* HostMonster::PartName(int part) {
  switch (part) {
    case PART_HEAD: return "head";
    case PART_CHEST: return "chest";
    case PART_LEGS: return "legs";
    default: return "none";
  }
}

HostMonster::HostMonster() {
  SetType(OBJECT_TYPE_MONSTER);
  // The host numbers its monsters as it makes them.
  static int s_iMade = 0;
  ++s_iMade;
  char name[CGameObject::MAX_NAME_LEN + 1];
  snprintf(name, sizeof(name), "Monster%d", s_iMade);
  // The first monster gets 2001 and "Monster1", the second 2002 and "Monster2". The counter only
  // grows, so a number is not used twice.
  InitialObjectInfo(2000 + (uint32_t)s_iMade, 3001, name);
}

void HostMonster::InitFunction() {
  CMover::InitFunction();
  SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
  ChangeSequence("B_Stand", 1);
  SetupPhysicsAndBound(20, 170, 1);
  SetCollisionEnable(1);
  RegisterHitCollision("Bip01 Head", 15, PART_HEAD, hkvVec3());
  RegisterHitCollision("Bip01 Spine1", 20, PART_CHEST, hkvVec3());
  RegisterHitCollision("Bip01 L Thigh", 15, PART_LEGS, hkvVec3());
  RegisterHitCollision("Bip01 R Thigh", 15, PART_LEGS, hkvVec3());
  SetHitCylinder(0, GetHitCylinderHeight());
}

void HostMonster::Approach(CMover* target, float distance) {
  if (!target) return;
  const unsigned char slot = target->FindTargetPos(this);
  target->SetTargetPosFlag(slot);
  SetTargetDestPos(slot);
  m_Target = target;
  m_vDestination = target->GetPosition() + target->GetTargetPos(slot, distance);
  m_bWalking = true;
  m_bArrived = false;
  ChangeSequence("B_Run", 1);
  HostTimeline::Event("%s takes attack slot %d of %s (%.0f degrees; attackers now %d), walks to (%.0f, %.0f)", GetName(), slot, target->GetName(),
                      target->GetTargetAngle(slot), target->GetAttackerCount(), m_vDestination.x, m_vDestination.y);
}

void HostMonster::ThinkFunction() {
  CMover::ThinkFunction();
  if (!m_bWalking) return;
  const float dt = Vision::GetTimer()->GetTimeDifference();
  hkvVec3 way = m_vDestination - GetPosition();
  // Height is ignored, so a destination above or below the monster cannot keep it from arriving.
  way.z = 0.0f;
  const float left = way.getLength();
  if (left < 1.0f) {
    m_bWalking = false;
    m_bArrived = true;
    ChangeSequence("B_Stand", 1);
    // The target may be gone by now; the monster then keeps its direction.
    if (CMover* target = static_cast<CMover*>(m_Target.Get())) SetDirectionTo(target->GetPosition());
    HostTimeline::Event("%s arrives at (%.0f, %.0f, %.0f)", GetName(), GetPosition().x, GetPosition().y, GetPosition().z);
    return;
  }
  const float step = WALK_SPEED * dt;
  // The step is capped at the way left, so it does not overshoot. At 0.05 s a step is 15 units:
  // with 60 left the factor is 0.25, with 10 left it is 1.
  IncMotionDeltaUser(way * (step < left ? step / left : 1.0f));
}

void HostMonster::MessageFunction(int id, intptr_t paramA, intptr_t paramB) {
  if (id == VTrapBase_cl::MSG_TRAP_INFLUENCE && paramB) {
    const auto* data = reinterpret_cast<const VTrapMessageData_t*>(paramB);
    HostTimeline::Event("trap acts on %s (message 14, hit byte %d)", GetName(), data->byHit);
  }
  // The base class gets the message in either case; the branch above only prints.
  CMover::MessageFunction(id, paramA, paramB);
}
