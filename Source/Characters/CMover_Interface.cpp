// The character's overridable operations: what a character does when the host
// does not override them. Most are empty or answer a constant.
#include <cmath>

#include "Characters/CMover.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

// Answers the character's overridable calls with neutral values: zero or null for things a plain
// character lacks, 1 for rates and permissions, and empty bodies for actions. A smaller group
// keeps real state in members: the extra movement, the ground state, the target, the damage and
// mouse-over effects. The relation tests compare character types and feed CheckReactionTarget;
// their chain variants go through the plain tests, so one override serves both. A setter with an
// empty body stores nothing, so the matching getter goes on giving its constant.
float CMover::CheckCollisionEnable() { return 0.0f; }
float CMover::CheckCollisionEnable2(hkvVec3) { return 0.0f; }
void CMover::SetupAnimInfo() {}
// SetupExtraAnimInfo: CMover_Animation.cpp.
void CMover::SetupWinMotionClass() {}
void CMover::SetupWinMotionClass(short, const char*) {}
// Destroy, SceneChanged: CMover.cpp.
void CMover::GetEqualizerProjectileFxFileName(VString&) {}

// ProcessExtraMoving, ReleaseExtraMoving, AddExtraMoving, SetExtraMoving: CMover_Movement.cpp.
void CMover::ClearExtraMoving() {
  // IsExtraMoving looks at these two distances and not at the times, so zeroing them is what makes
  // it answer 0.
  m_fExtraMoveX = m_fExtraMoveY = 0.0f;
  m_fExtraMoveTime = m_fExtraMoveDuration = 0.0f;
  m_byExtraMoveFlag = 0;
}
// Tests the size of each component, so a move in a negative direction counts too. Remainders up to
// 0.001 count as standing still: (0.0005, 0) answers 0, (-0.5, 0) answers 1.
int CMover::IsExtraMoving() { return std::fabs(m_fExtraMoveX) > 0.001f || std::fabs(m_fExtraMoveY) > 0.001f ? 1 : 0; }
void CMover::SetDamageMove(int move) { m_iDamageMove = move; }
int CMover::GetDamageMove() { return m_iDamageMove; }
// SetFixedMotionDelta, ForceSyncExtraMoving: CMover_Movement.cpp.
void CMover::StopMoving() {}
void CMover::ClearMotion() {}
void CMover::ChangeMotion(short, int, int) {}
void CMover::ApplySkillDamageFrame(int, short, unsigned char, hkvVec3&, float, int, bool) {}
int CMover::IsCanHit(int, int) { return 1; }

// Type 0 shows no motion whatever the defence. Otherwise the defence type picks which types get
// through: type 3 is shown under defence 2 but not under defence 1, while type 4 is shown under
// both. Defences 3 and 5 let nothing through, and a value without a case lets every type but 0
// through.
int CMover::IsDamageMotionDisplay(unsigned char type) {
  if (type == 0) return 0;
  switch (m_byDefenseType) {
    case 1: return type == 2 || type == 4 ? 1 : 0;
    case 2: return type == 3 || type == 4 ? 1 : 0;
    case 3:
    case 5: return 0;
    default: return 1;
  }
}

int CMover::GetDamageCalc(int, unsigned char, float) { return 0; }
int CMover::GetRandomDamage(unsigned char) { return 0; }
// Both references come back as they were passed in, so a caller must give the int a value before
// the call.
void CMover::Damage(tagACTION_DAMAGE&, int&) {}
void CMover::UpdateDamageEffects(tagACTION_DAMAGE&, bool) {}
int CMover::DamageProcessHP(uint32_t, int64_t, unsigned char) { return 1; }
int CMover::ActionProcess(short) { return 1; }
int CMover::ClearBuffProcess(int, AttackJudgmentTrigger*, hkvVec3) { return 1; }
void CMover::CancelSkill() {}
void CMover::SetAttachedTargetID(uint32_t) {}
unsigned int CMover::CreateLinkEffect(char*, char*, int, int, float, float, hkvVec3) { return 0; }
void CMover::RemoveLinkEffect(unsigned int) {}
float CMover::GetLinkEffectScale() { return 1.0f; }
float CMover::GetLinkEffectOffsetZ() { return 0.0f; }
void CMover::OnPicked(int) {}
int CMover::OnHitProjectile(DRCollideInfo_t*) { return 1; }
void CMover::SetFreeze(int) {}
void CMover::SetApplyMotionDelta(bool) {}
// Null, not an empty string: a caller has to test the answer before it prints or compares it.
char* CMover::GetAiStateString(unsigned char) { return nullptr; }
void CMover::UpdateTargetByPretarget() {}
void CMover::SetForcedMoverFarClipDist(float) {}
void CMover::SetPositionAndCheckCollision(const hkvVec3&) {}

// TurnHead, RelaxHead, UpdateLookatArmRotation, RestoreLookatArmRotation, SetDirectionYaw: CMover_Movement.cpp.

float CMover::GetMovingYaw() { return GetOrientation().x; }
// The same orientation component as GetMovingYaw, kept as a separate call so that an override can
// let the direction of movement differ from the direction faced. Queued attack judgements take
// GetMovingYaw.
float CMover::GetOrientationYaw() { return GetOrientation().x; }
float CMover::GetLookPitch() { return 0.0f; }
void CMover::SetLookPitch(float) {}
unsigned char CMover::GetSkillChargeStep() { return 0; }
unsigned char CMover::GetSkillLevel() { return 0; }
// -1 where the neighbouring getters answer 0, so a caller can tell "no combat type" from type 0.
int CMover::GetCombatType() { return -1; }
int CMover::GetDivergenceValue() { return 0; }
int CMover::GetPromotionLevel() { return 0; }
int CMover::GetComboCount() { return 0; }
int CMover::GetPromotionSubWeaponIndex() { return 0; }
void CMover::SetActionCondition(int) {}
int CMover::GetActionCondition() { return 0; }
void CMover::SetPvpCondition(int) {}
int CMover::GetPvpCondition() { return 0; }
void CMover::SetServerDestPos(hkvVec3&) {}
hkvVec3 CMover::GetServerDestPos() { return hkvVec3(); }
hkvVec3 CMover::GetSkillDestPos() { return hkvVec3(); }
void CMover::ChangePhysicsShape() {}
// With this answer, reaction type 3 in CheckReactionTarget comes down to the enemy test alone.
int CMover::IsParty(CMover*) { return 0; }
int CMover::IsGMHide() { return 0; }
// Gives the state last handed to OnChangeGroundState; nothing is measured here.
int CMover::IsOnGround() { return m_iOnGround; }
float CMover::GetGroundPosZ() { return m_fGroundPosZ; }
bool CMover::IsHaveEqualizerInfo() { return false; }
// Leaves the buffer untouched, so the caller has to put a terminated string in it beforehand.
void CMover::GetEqualizerSfxCodeName(char*) {}
int CMover::IsMouseOnTarget() { return 0; }

// Two different answers for "nothing playing": -1 without a state machine, 0 with a machine but no
// current control. A caller that tests for a missing machine must compare with less than zero.
float CMover::GetCurrentAnimationTime() {
  if (!GetStateMachine()) return -1.0f;
  return m_pCurrentControl ? m_pCurrentControl->GetCurrentSequenceTime() : 0.0f;
}

void CMover::NotifyChangedActionTrigger(const VAnimationInfo*) {}
void CMover::CalcAbility() {}
void CMover::SetSamplingData(AnimationSamplingDataFile*) {}

void CMover::InitialObjectInfo(uint32_t id, uint32_t objectIndex, char* name) {
  SetID(id);
  m_dwObjectIndex = objectIndex;
  SetName(name);
  // Takes the position the character has at this moment, so it must already be placed when this is
  // called; a later move does not change the stored point.
  m_vCreatePos = GetPosition();
}

// SetMovePosition, SetDirectionTo: CMover_Movement.cpp.

void CMover::SetTargetProjectile(VProjectileBase_cl*) {}
void CMover::SetBuffStatus(unsigned short, uint32_t, bool) {}
void CMover::ClearBuffStatus(unsigned short, bool, uint32_t) {}
void CMover::ClearBuffStatusBySlot(unsigned short, bool) {}
// SetBuffTime, SetBuffEffectShow: CMover_Buff.cpp.
void CMover::ApplyBuffStatus(short, float) {}
int CMover::IsClearBuff(unsigned short, unsigned char) { return 1; }
// Characters of different types are enemies and those of the same type are friends, so a character
// counts as its own friend. Null is neither: both tests answer 0.
int CMover::IsEnemy(CMover* other) { return other && other->GetType() != GetType() ? 1 : 0; }
int CMover::IsEnemyForChain(CMover* other) {
  // IsEnemy may be a host's override, so the call out is marked here as CheckReactionTarget marks
  // its own.
  const CallOut callOut(this);
  return IsEnemy(other);
}
int CMover::IsFriend(CMover* other) { return other && other->GetType() == GetType() ? 1 : 0; }
int CMover::IsFriendForChain(CMover* other) {
  const CallOut callOut(this);
  return IsFriend(other);
}
// With 0 for both characters, reaction type 7 in CheckReactionTarget accepts the character itself
// and nobody else, and type 8 accepts no one.
int CMover::CheckMonsterInteractObject(CMover*) { return 0; }
// CheckReactionTarget: CMover_HitTest.cpp.
int CMover::IsMyPlayer() { return 0; }
float CMover::GetSoundParam() { return 0.0f; }
void CMover::NotifyWeaponMeshChanged() {}
void CMover::NotifyWeaponAttachChanged(unsigned char) {}
// False tells the caller that no height was found; the position passed by reference is not
// changed.
bool CMover::GetNaviHeight(hkvVec3&, float) { return false; }

void CMover::ClearDamageEffect() {
  m_fDamageEffectRate = 0.0f;
  m_eDamageEffectState = DAMAGEEFFECT_NONE;
}
// The argument is not used: any value switches the state to showing. The rate stays as it is;
// ClearDamageEffect is what sets it back to zero.
void CMover::SetDamageEffect(int) { m_eDamageEffectState = DAMAGEEFFECT_SHOW; }
void CMover::ClearMouseOverEffect() { m_iMouseOverEffect = 0; }
void CMover::SetMouseOverEffect() { m_iMouseOverEffect = 1; }
void CMover::ClearEscapeDamage() { m_fEscapeDamage = 0.0f; }
void CMover::SetEscapeDamage(float damage) { m_fEscapeDamage = damage; }
void CMover::CreateDamageNumEffect(int, unsigned char, int) {}

// GetBoneWorldSpaceTransformation2, SetGizmo: CMover_Bones.cpp.

bool CMover::SetAnimInfoToMover(uint32_t, CMover*) { return false; }
void CMover::AddAnimInfo(uint32_t, AnimInfoMap&, AnimInfoKeyMap&, VisAnimSequenceSet_cl*, VTransitionTable*) {}
void CMover::SetAnimSeq(uint32_t, uint32_t, unsigned char, VisSkeletalAnimSequence_cl*) {}
void CMover::RemoveAnimInfo(uint32_t) {}
void CMover::CheckAnimTurnData() {}
// HP and SG read 1 of 1, so a ratio of current to maximum gives 1 and does not divide by zero. The
// setters below keep nothing: after SetHP(50) this still answers 1.
int64_t CMover::GetHP() { return 1; }
int64_t CMover::GetMaxHP() { return 1; }
int CMover::GetSG() { return 1; }
int CMover::GetMaxSG() { return 1; }
void CMover::SetHP(int64_t) {}
void CMover::SetMaxHP(int64_t) {}
void CMover::SetSG(int) {}
void CMover::SetMaxSG(int) {}
float CMover::GetAttackSpeedRate() { return 1.0f; }
float CMover::GetMoveSpeedRate() { return 1.0f; }
// Whether a surface of the mesh uses a technique: the look code gives it its body.
bool CMover::IsCanDamagedMonster() { return true; }
// Empties the whole queue, so attack judgements that QueueAttackJudgment has put there and nobody
// has taken yet are lost with the rest.
void CMover::DeleteActionBuffer() { m_ActionBuffer.Clear(); }
unsigned char CMover::GetMonsterFlag() { return 0; }
// An override that does not store the value itself must call this one, or IsOnGround goes on
// giving the old state.
void CMover::OnChangeGroundState(int onGround) { m_iOnGround = onGround; }
int CMover::IsPlayingGesture() { return 0; }
void CMover::UpdateDefenseType() {}
int CMover::AddDefenseChangeInfo(unsigned char, unsigned char, uint32_t, float) { return 0; }
int CMover::RemoveDefenseChangeInfo(unsigned char, uint32_t) { return 0; }
void CMover::RemoveAllDefenseChangeInfo() {}
void CMover::UppdateDefenseChangeInfo(float) {}
int CMover::ApplyDefenseChangeInfo() { return 0; }
void CMover::ChangeDefenseTypeForce(unsigned char) {}
void CMover::ChangeDefenseTypeForce(unsigned char, float) {}
void CMover::SetTargetID(uint32_t id) { m_dwTargetID = id; }
// Stored as given, without a limit at zero or at a maximum.
void CMover::SetCurSuperArmorGage(double gage) { m_dCurSuperArmorGage = gage; }
void CMover::SetVisibleWeaponTrajectory(int) {}
unsigned char CMover::IsSummonByAllyPlayer() { return 0; }
void CMover::TriggerEvent(int) {}
// Hands the id back unchanged, so a caller can use the answer directly whether or not a
// replacement exists.
uint32_t CMover::GetEqualizerSummonmobID(uint32_t id) { return id; }
