// A character that overrides every overridable operation of CMover, in their
// order: each override records its name, answers a value the test chose (for
// operations with a number or a flag as result) or else does what CMover does.
// It compiles only while every operation exists, is virtual and keeps its signature.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Characters/CMover.h"

// Each override goes through the same steps: Called makes the record, the CMover:: call runs, and
// for numbers and flags Answer may replace the result. The CMover:: prefix is essential: without
// it the call would dispatch back to the override and recurse without end. Calls made while
// CMover's own constructor or destructor runs do not reach these overrides, so they leave no
// record. The number after each override is its place in the order, and overloads have a number
// each.
class AllOverridesMover : public CMover {
 public:
  // Names in the order the calls began: when one operation calls another virtually, the outer name
  // comes first. Nothing here empties the list, so a test that counts from a certain point on must
  // clear it there.
  std::vector<std::string> m_Calls;
  // Keyed by the exact string the override passes to Answer. An entry takes effect from the next
  // call on, and erasing it brings CMover's own result back. An entry for an operation without a
  // number or flag as result has no effect.
  std::map<std::string, double> m_Answers;
  // Every override tells this first (a host's class may count or act here instead).
  virtual void Called(const char* name) { m_Calls.emplace_back(name); }
  // Compares whole names, so counting "CheckCollisionEnable" leaves out "CheckCollisionEnable2". A
  // misspelt name gives 0, just like an operation that was not called. It reads m_Calls, so a
  // class that replaces Called without filling the list gets 0 here too.
  int CountOf(const std::string& name) const {
    int n = 0;
    for (const std::string& c : m_Calls) n += c == name ? 1 : 0;
    return n;
  }
  // R is deduced from CMover's result, which is passed as an argument and therefore computed
  // before the lookup. CMover's operation has run, with its side effects, even when the test chose
  // the answer. The lookup uses find because operator[] would insert missing names and is not
  // allowed in a const method.
  template <class R>
  R Answer(const char* name, R otherwise) const {
    auto it = m_Answers.find(name);
    // The cast cuts toward zero for whole numbers, so 2.9 answers 2 as an int, while for a bool
    // every value except 0 is true. A value outside R's range, such as 256 for an unsigned char,
    // is undefined behaviour.
    return it == m_Answers.end() ? otherwise : (R)it->second;
  }

  // With m_Answers["CheckCollisionEnable"] = 0.5 the call is recorded, CMover works out its own
  // value, and the caller gets 0.5. Without the entry the caller gets CMover's value unchanged.
  float CheckCollisionEnable() override { Called("CheckCollisionEnable"); return Answer("CheckCollisionEnable", CMover::CheckCollisionEnable()); }  // 1
  float CheckCollisionEnable2(hkvVec3 position) override { Called("CheckCollisionEnable2"); return Answer("CheckCollisionEnable2", CMover::CheckCollisionEnable2(position)); }  // 2
  void SetupAnimInfo() override { Called("SetupAnimInfo"); CMover::SetupAnimInfo(); }  // 3
  void SetupExtraAnimInfo(int fromTriggerFile) override { Called("SetupExtraAnimInfo"); CMover::SetupExtraAnimInfo(fromTriggerFile); }  // 4
  // Both overloads are overridden because declaring just one would hide the other from calls made
  // through this class. They record the same name, so one call of each makes CountOf give 2 and
  // the list alone can't tell them apart.
  void SetupWinMotionClass() override { Called("SetupWinMotionClass"); CMover::SetupWinMotionClass(); }  // 5
  void SetupWinMotionClass(short key, const char* name) override { Called("SetupWinMotionClass"); CMover::SetupWinMotionClass(key, name); }  // 6
  void Destroy() override { Called("Destroy"); CMover::Destroy(); }  // 7
  // The result leaves through the reference, not as a return value, so there is nothing for Answer
  // to replace. A test checks the string that CMover left in name.
  void GetEqualizerProjectileFxFileName(VString& name) override { Called("GetEqualizerProjectileFxFileName"); CMover::GetEqualizerProjectileFxFileName(name); }  // 8
  void SceneChanged() override { Called("SceneChanged"); CMover::SceneChanged(); }  // 9
  void ProcessExtraMoving() override { Called("ProcessExtraMoving"); CMover::ProcessExtraMoving(); }  // 10
  void ReleaseExtraMoving() override { Called("ReleaseExtraMoving"); CMover::ReleaseExtraMoving(); }  // 11
  void AddExtraMoving(float x, float y, float duration) override { Called("AddExtraMoving"); CMover::AddExtraMoving(x, y, duration); }  // 12
  void SetExtraMoving(float x, float y, float duration, unsigned char flag) override { Called("SetExtraMoving"); CMover::SetExtraMoving(x, y, duration, flag); }  // 13
  void ClearExtraMoving() override { Called("ClearExtraMoving"); CMover::ClearExtraMoving(); }  // 14
  // An answer changes only what callers of this virtual see. CMover's own movement state stays as
  // it was, so choosing 1 here does not start a movement.
  int IsExtraMoving() override { Called("IsExtraMoving"); return Answer("IsExtraMoving", CMover::IsExtraMoving()); }  // 15
  void SetDamageMove(int move) override { Called("SetDamageMove"); CMover::SetDamageMove(move); }  // 16
  // A chosen answer hides what the setter stored: with 7 chosen, SetDamageMove(3) still reaches
  // CMover, but this getter goes on answering 7.
  int GetDamageMove() override { Called("GetDamageMove"); return Answer("GetDamageMove", CMover::GetDamageMove()); }  // 17
  void SetFixedMotionDelta(unsigned char on) override { Called("SetFixedMotionDelta"); CMover::SetFixedMotionDelta(on); }  // 18
  void ForceSyncExtraMoving() override { Called("ForceSyncExtraMoving"); CMover::ForceSyncExtraMoving(); }  // 19
  void StopMoving() override { Called("StopMoving"); CMover::StopMoving(); }  // 20
  void ClearMotion() override { Called("ClearMotion"); CMover::ClearMotion(); }  // 21
  void ChangeMotion(short motion, int a, int b) override { Called("ChangeMotion"); CMover::ChangeMotion(motion, a, b); }  // 22
  // d is a reference handed straight on, so a change CMover makes to it reaches the caller.
  void ApplySkillDamageFrame(int a, short b, unsigned char c, hkvVec3& d, float e, int f, bool g) override { Called("ApplySkillDamageFrame"); CMover::ApplySkillDamageFrame(a, b, c, d, e, f, g); }  // 23
  int IsCanHit(int a, int b) override { Called("IsCanHit"); return Answer("IsCanHit", CMover::IsCanHit(a, b)); }  // 24
  int IsDamageMotionDisplay(unsigned char type) override { Called("IsDamageMotionDisplay"); return Answer("IsDamageMotionDisplay", CMover::IsDamageMotionDisplay(type)); }  // 25
  int GetDamageCalc(int a, unsigned char b, float c) override { Called("GetDamageCalc"); return Answer("GetDamageCalc", CMover::GetDamageCalc(a, b, c)); }  // 26
  int GetRandomDamage(unsigned char a) override { Called("GetRandomDamage"); return Answer("GetRandomDamage", CMover::GetRandomDamage(a)); }  // 27
  // The outcome comes back in result, so an entry named "Damage" in m_Answers does nothing. To
  // steer it, a test has to act through the operations that have a return value or derive from
  // this class.
  void Damage(tagACTION_DAMAGE& damage, int& result) override { Called("Damage"); CMover::Damage(damage, result); }  // 28
  void UpdateDamageEffects(tagACTION_DAMAGE& damage, bool b) override { Called("UpdateDamageEffects"); CMover::UpdateDamageEffects(damage, b); }  // 29
  // The answer replaces the returned int and nothing else; whatever CMover did with amount has
  // already happened. The amount itself is handed on as a 64-bit value and does not pass through
  // the double in m_Answers.
  int DamageProcessHP(uint32_t attacker, int64_t amount, unsigned char kind) override { Called("DamageProcessHP"); return Answer("DamageProcessHP", CMover::DamageProcessHP(attacker, amount, kind)); }  // 30
  int ActionProcess(short action) override { Called("ActionProcess"); return Answer("ActionProcess", CMover::ActionProcess(action)); }  // 31
  int ClearBuffProcess(int a, AttackJudgmentTrigger* trigger, hkvVec3 position) override { Called("ClearBuffProcess"); return Answer("ClearBuffProcess", CMover::ClearBuffProcess(a, trigger, position)); }  // 32
  void CancelSkill() override { Called("CancelSkill"); CMover::CancelSkill(); }  // 33
  void SetAttachedTargetID(uint32_t id) override { Called("SetAttachedTargetID"); CMover::SetAttachedTargetID(id); }  // 34
  // A chosen id must not be negative, since the result is unsigned. It is also not an id CMover
  // gave out, so a test that hands it on to RemoveLinkEffect passes CMover a number of the test's
  // own making.
  unsigned int CreateLinkEffect(char* a, char* b, int c, int d, float e, float f, hkvVec3 g) override { Called("CreateLinkEffect"); return Answer("CreateLinkEffect", CMover::CreateLinkEffect(a, b, c, d, e, f, g)); }  // 35
  void RemoveLinkEffect(unsigned int id) override { Called("RemoveLinkEffect"); CMover::RemoveLinkEffect(id); }  // 36
  float GetLinkEffectScale() override { Called("GetLinkEffectScale"); return Answer("GetLinkEffectScale", CMover::GetLinkEffectScale()); }  // 37
  float GetLinkEffectOffsetZ() override { Called("GetLinkEffectOffsetZ"); return Answer("GetLinkEffectOffsetZ", CMover::GetLinkEffectOffsetZ()); }  // 38
  void OnPicked(int picked) override { Called("OnPicked"); CMover::OnPicked(picked); }  // 39
  int OnHitProjectile(DRCollideInfo_t* info) override { Called("OnHitProjectile"); return Answer("OnHitProjectile", CMover::OnHitProjectile(info)); }  // 40
  void SetFreeze(int freeze) override { Called("SetFreeze"); CMover::SetFreeze(freeze); }  // 41
  void SetApplyMotionDelta(bool apply) override { Called("SetApplyMotionDelta"); CMover::SetApplyMotionDelta(apply); }  // 42
  // A double cannot be cast to a pointer, so this result bypasses Answer and is CMover's own
  // string for the state.
  char* GetAiStateString(unsigned char state) override { Called("GetAiStateString"); return CMover::GetAiStateString(state); }  // 43
  void UpdateTargetByPretarget() override { Called("UpdateTargetByPretarget"); CMover::UpdateTargetByPretarget(); }  // 44
  void SetForcedMoverFarClipDist(float distance) override { Called("SetForcedMoverFarClipDist"); CMover::SetForcedMoverFarClipDist(distance); }  // 45
  void SetPositionAndCheckCollision(const hkvVec3& position) override { Called("SetPositionAndCheckCollision"); CMover::SetPositionAndCheckCollision(position); }  // 46
  void TurnHead(float a, float b, float c, float d, uint32_t e) override { Called("TurnHead"); CMover::TurnHead(a, b, c, d, e); }  // 47
  void RelaxHead(float a, uint32_t b) override { Called("RelaxHead"); CMover::RelaxHead(a, b); }  // 48
  // This result is an int while RestoreLookatArmRotation returns a float, so a chosen 0.5 comes
  // back as 0 here but as 0.5 there.
  int UpdateLookatArmRotation(float seconds) override { Called("UpdateLookatArmRotation"); return Answer("UpdateLookatArmRotation", CMover::UpdateLookatArmRotation(seconds)); }  // 49
  float RestoreLookatArmRotation(float seconds) override { Called("RestoreLookatArmRotation"); return Answer("RestoreLookatArmRotation", CMover::RestoreLookatArmRotation(seconds)); }  // 50
  void SetDirectionYaw(float yaw, unsigned char b) override { Called("SetDirectionYaw"); CMover::SetDirectionYaw(yaw, b); }  // 51
  float GetMovingYaw() override { Called("GetMovingYaw"); return Answer("GetMovingYaw", CMover::GetMovingYaw()); }  // 52
  float GetOrientationYaw() override { Called("GetOrientationYaw"); return Answer("GetOrientationYaw", CMover::GetOrientationYaw()); }  // 53
  float GetLookPitch() override { Called("GetLookPitch"); return Answer("GetLookPitch", CMover::GetLookPitch()); }  // 54
  void SetLookPitch(float pitch) override { Called("SetLookPitch"); CMover::SetLookPitch(pitch); }  // 55
  // The answer has to lie between 0 and 255 to fit the unsigned char; the same holds for
  // GetSkillLevel, GetMonsterFlag and IsSummonByAllyPlayer.
  unsigned char GetSkillChargeStep() override { Called("GetSkillChargeStep"); return Answer("GetSkillChargeStep", CMover::GetSkillChargeStep()); }  // 56
  unsigned char GetSkillLevel() override { Called("GetSkillLevel"); return Answer("GetSkillLevel", CMover::GetSkillLevel()); }  // 57
  int GetCombatType() override { Called("GetCombatType"); return Answer("GetCombatType", CMover::GetCombatType()); }  // 58
  int GetDivergenceValue() override { Called("GetDivergenceValue"); return Answer("GetDivergenceValue", CMover::GetDivergenceValue()); }  // 59
  int GetPromotionLevel() override { Called("GetPromotionLevel"); return Answer("GetPromotionLevel", CMover::GetPromotionLevel()); }  // 60
  int GetComboCount() override { Called("GetComboCount"); return Answer("GetComboCount", CMover::GetComboCount()); }  // 61
  int GetPromotionSubWeaponIndex() override { Called("GetPromotionSubWeaponIndex"); return Answer("GetPromotionSubWeaponIndex", CMover::GetPromotionSubWeaponIndex()); }  // 62
  void SetActionCondition(int condition) override { Called("SetActionCondition"); CMover::SetActionCondition(condition); }  // 63
  int GetActionCondition() override { Called("GetActionCondition"); return Answer("GetActionCondition", CMover::GetActionCondition()); }  // 64
  void SetPvpCondition(int condition) override { Called("SetPvpCondition"); CMover::SetPvpCondition(condition); }  // 65
  int GetPvpCondition() override { Called("GetPvpCondition"); return Answer("GetPvpCondition", CMover::GetPvpCondition()); }  // 66
  // The parameter is a non-const reference and must stay one: with const added the signature would
  // no longer match CMover's, and override would stop the build.
  void SetServerDestPos(hkvVec3& position) override { Called("SetServerDestPos"); CMover::SetServerDestPos(position); }  // 67
  // m_Answers holds single numbers, so a vector can't be chosen there. This and GetSkillDestPos
  // record the call and return CMover's position.
  hkvVec3 GetServerDestPos() override { Called("GetServerDestPos"); return CMover::GetServerDestPos(); }  // 68
  hkvVec3 GetSkillDestPos() override { Called("GetSkillDestPos"); return CMover::GetSkillDestPos(); }  // 69
  void ChangePhysicsShape() override { Called("ChangePhysicsShape"); CMover::ChangePhysicsShape(); }  // 70
  // The answer is looked up by name alone, so a chosen value holds for whichever character is
  // passed. A test that needs a different result for each character has to override this again in
  // a derived class.
  int IsParty(CMover* other) override { Called("IsParty"); return Answer("IsParty", CMover::IsParty(other)); }  // 71
  int IsGMHide() override { Called("IsGMHide"); return Answer("IsGMHide", CMover::IsGMHide()); }  // 72
  int IsOnGround() override { Called("IsOnGround"); return Answer("IsOnGround", CMover::IsOnGround()); }  // 73
  float GetGroundPosZ() override { Called("GetGroundPosZ"); return Answer("GetGroundPosZ", CMover::GetGroundPosZ()); }  // 74
  // As a bool, a chosen 0.5 is true, whereas the flags returned as int, such as IsOnGround, would
  // cut it to 0. Choosing 0 or 1 works for both kinds.
  bool IsHaveEqualizerInfo() override { Called("IsHaveEqualizerInfo"); return Answer("IsHaveEqualizerInfo", CMover::IsHaveEqualizerInfo()); }  // 75
  void GetEqualizerSfxCodeName(char* name) override { Called("GetEqualizerSfxCodeName"); CMover::GetEqualizerSfxCodeName(name); }  // 76
  int IsMouseOnTarget() override { Called("IsMouseOnTarget"); return Answer("IsMouseOnTarget", CMover::IsMouseOnTarget()); }  // 77
  float GetCurrentAnimationTime() override { Called("GetCurrentAnimationTime"); return Answer("GetCurrentAnimationTime", CMover::GetCurrentAnimationTime()); }  // 78
  void NotifyChangedActionTrigger(const VAnimationInfo* info) override { Called("NotifyChangedActionTrigger"); CMover::NotifyChangedActionTrigger(info); }  // 79
  void CalcAbility() override { Called("CalcAbility"); CMover::CalcAbility(); }  // 80
  void SetSamplingData(AnimationSamplingDataFile* file) override { Called("SetSamplingData"); CMover::SetSamplingData(file); }  // 81
  void SetVisible(int visible) override { Called("SetVisible"); CMover::SetVisible(visible); }  // 82
  void SetVisibleEquipItem(int visible) override { Called("SetVisibleEquipItem"); CMover::SetVisibleEquipItem(visible); }  // 83
  void InitialObjectInfo(uint32_t id, uint32_t objectIndex, char* name) override { Called("InitialObjectInfo"); CMover::InitialObjectInfo(id, objectIndex, name); }  // 84
  void SetMovePosition(float x, float y) override { Called("SetMovePosition"); CMover::SetMovePosition(x, y); }  // 85
  void SetDirectionTo(const hkvVec3& target) override { Called("SetDirectionTo"); CMover::SetDirectionTo(target); }  // 86
  void SetTargetProjectile(VProjectileBase_cl* projectile) override { Called("SetTargetProjectile"); CMover::SetTargetProjectile(projectile); }  // 87
  // Here the owner comes before the flag, but in ClearBuffStatus the flag comes before the owner.
  // bool and uint32_t convert to each other silently, so swapped arguments would still compile;
  // keep each order when passing them on.
  void SetBuffStatus(unsigned short id, uint32_t owner, bool b) override { Called("SetBuffStatus"); CMover::SetBuffStatus(id, owner, b); }  // 88
  void ClearBuffStatus(unsigned short id, bool b, uint32_t owner) override { Called("ClearBuffStatus"); CMover::ClearBuffStatus(id, b, owner); }  // 89
  void ClearBuffStatusBySlot(unsigned short slot, bool timeOut) override { Called("ClearBuffStatusBySlot"); CMover::ClearBuffStatusBySlot(slot, timeOut); }  // 90
  // The slot is a signed short here and in the two operations after it, but unsigned in
  // ClearBuffStatusBySlot. Each override must repeat its own type exactly, or it no longer
  // overrides.
  void SetBuffTime(short slot, float time, unsigned char count) override { Called("SetBuffTime"); CMover::SetBuffTime(slot, time, count); }  // 91
  void SetBuffEffectShow(short slot, bool show) override { Called("SetBuffEffectShow"); CMover::SetBuffEffectShow(slot, show); }  // 92
  void ApplyBuffStatus(short slot, float dt) override { Called("ApplyBuffStatus"); CMover::ApplyBuffStatus(slot, dt); }  // 93
  int IsClearBuff(unsigned short id, unsigned char kind) override { Called("IsClearBuff"); return Answer("IsClearBuff", CMover::IsClearBuff(id, kind)); }  // 94
  // Each relation has its own key: answering 1 for IsEnemy leaves IsEnemyForChain, IsFriend and
  // IsFriendForChain with CMover's results. A test that wants a consistent enemy sets the keys it
  // relies on together.
  int IsEnemy(CMover* other) override { Called("IsEnemy"); return Answer("IsEnemy", CMover::IsEnemy(other)); }  // 95
  int IsEnemyForChain(CMover* other) override { Called("IsEnemyForChain"); return Answer("IsEnemyForChain", CMover::IsEnemyForChain(other)); }  // 96
  int IsFriend(CMover* other) override { Called("IsFriend"); return Answer("IsFriend", CMover::IsFriend(other)); }  // 97
  int IsFriendForChain(CMover* other) override { Called("IsFriendForChain"); return Answer("IsFriendForChain", CMover::IsFriendForChain(other)); }  // 98
  int CheckMonsterInteractObject(CMover* other) override { Called("CheckMonsterInteractObject"); return Answer("CheckMonsterInteractObject", CMover::CheckMonsterInteractObject(other)); }  // 99
  // One answer covers every combination of type, target and forChain, because none of the
  // arguments takes part in the lookup.
  int CheckReactionTarget(int type, CMover* other, bool forChain) override { Called("CheckReactionTarget"); return Answer("CheckReactionTarget", CMover::CheckReactionTarget(type, other, forChain)); }  // 100
  int IsMyPlayer() override { Called("IsMyPlayer"); return Answer("IsMyPlayer", CMover::IsMyPlayer()); }  // 101
  float GetSoundParam() override { Called("GetSoundParam"); return Answer("GetSoundParam", CMover::GetSoundParam()); }  // 102
  void NotifyWeaponMeshChanged() override { Called("NotifyWeaponMeshChanged"); CMover::NotifyWeaponMeshChanged(); }  // 103
  void NotifyWeaponAttachChanged(unsigned char kind) override { Called("NotifyWeaponAttachChanged"); CMover::NotifyWeaponAttachChanged(kind); }  // 104
  // The answer replaces the flag but not the position. If CMover finds no height and the test
  // chose 1, the caller gets true along with whatever CMover left in position.
  bool GetNaviHeight(hkvVec3& position, float height) override { Called("GetNaviHeight"); return Answer("GetNaviHeight", CMover::GetNaviHeight(position, height)); }  // 105
  void ClearDamageEffect() override { Called("ClearDamageEffect"); CMover::ClearDamageEffect(); }  // 106
  void SetDamageEffect(int effect) override { Called("SetDamageEffect"); CMover::SetDamageEffect(effect); }  // 107
  void ClearMouseOverEffect() override { Called("ClearMouseOverEffect"); CMover::ClearMouseOverEffect(); }  // 108
  void SetMouseOverEffect() override { Called("SetMouseOverEffect"); CMover::SetMouseOverEffect(); }  // 109
  void ClearEscapeDamage() override { Called("ClearEscapeDamage"); CMover::ClearEscapeDamage(); }  // 110
  void SetEscapeDamage(float damage) override { Called("SetEscapeDamage"); CMover::SetEscapeDamage(damage); }  // 111
  void CreateDamageNumEffect(int a, unsigned char b, int c) override { Called("CreateDamageNumEffect"); CMover::CreateDamageNumEffect(a, b, c); }  // 112
  // As with GetNaviHeight, a chosen flag leaves position and rotation as CMover left them, so the
  // flag and the two outputs may disagree.
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override { Called("GetBoneWorldSpaceTransformation2"); return Answer("GetBoneWorldSpaceTransformation2", CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b)); }  // 113
  void SetGizmo(const char* bone) override { Called("SetGizmo"); CMover::SetGizmo(bone); }  // 114
  bool SetAnimInfoToMover(uint32_t objectIndex, CMover* other) override { Called("SetAnimInfoToMover"); return Answer("SetAnimInfoToMover", CMover::SetAnimInfoToMover(objectIndex, other)); }  // 115
  // The maps go on by reference and the pointers unchanged. This class keeps none of them, so the
  // record adds nothing to their lifetime.
  void AddAnimInfo(uint32_t objectIndex, AnimInfoMap& infos, AnimInfoKeyMap& keys, VisAnimSequenceSet_cl* set, VTransitionTable* table) override { Called("AddAnimInfo"); CMover::AddAnimInfo(objectIndex, infos, keys, set, table); }  // 116
  void SetAnimSeq(uint32_t objectIndex, uint32_t key, unsigned char slot, VisSkeletalAnimSequence_cl* seq) override { Called("SetAnimSeq"); CMover::SetAnimSeq(objectIndex, key, slot, seq); }  // 117
  void RemoveAnimInfo(uint32_t objectIndex) override { Called("RemoveAnimInfo"); CMover::RemoveAnimInfo(objectIndex); }  // 118
  void CheckAnimTurnData() override { Called("CheckAnimTurnData"); CMover::CheckAnimTurnData(); }  // 119
  // Answers pass through a double, which is exact for whole numbers up to 2^53 = 9007199254740992;
  // one more than that would come back as 2^53. CMover's own value does not take that way and
  // keeps all 64 bits.
  int64_t GetHP() override { Called("GetHP"); return Answer("GetHP", CMover::GetHP()); }  // 120
  int64_t GetMaxHP() override { Called("GetMaxHP"); return Answer("GetMaxHP", CMover::GetMaxHP()); }  // 121
  int GetSG() override { Called("GetSG"); return Answer("GetSG", CMover::GetSG()); }  // 122
  int GetMaxSG() override { Called("GetMaxSG"); return Answer("GetMaxSG", CMover::GetMaxSG()); }  // 123
  // The value reaches CMover, but a chosen "GetHP" still wins: with 50 chosen, SetHP(80) followed
  // by GetHP() gives 50. Erase the entry to see the stored value.
  void SetHP(int64_t hp) override { Called("SetHP"); CMover::SetHP(hp); }  // 124
  void SetMaxHP(int64_t hp) override { Called("SetMaxHP"); CMover::SetMaxHP(hp); }  // 125
  void SetSG(int sg) override { Called("SetSG"); CMover::SetSG(sg); }  // 126
  void SetMaxSG(int sg) override { Called("SetMaxSG"); CMover::SetMaxSG(sg); }  // 127
  float GetAttackSpeedRate() override { Called("GetAttackSpeedRate"); return Answer("GetAttackSpeedRate", CMover::GetAttackSpeedRate()); }  // 128
  float GetMoveSpeedRate() override { Called("GetMoveSpeedRate"); return Answer("GetMoveSpeedRate", CMover::GetMoveSpeedRate()); }  // 129
  // The chosen flag is the same for every name asked about, and the record holds the operation's
  // name, not the technique's.
  bool IsTechnique(const char* name) override { Called("IsTechnique"); return Answer("IsTechnique", CMover::IsTechnique(name)); }  // 130
  bool IsCanDamagedMonster() override { Called("IsCanDamagedMonster"); return Answer("IsCanDamagedMonster", CMover::IsCanDamagedMonster()); }  // 131
  void DeleteActionBuffer() override { Called("DeleteActionBuffer"); CMover::DeleteActionBuffer(); }  // 132
  unsigned char GetMonsterFlag() override { Called("GetMonsterFlag"); return Answer("GetMonsterFlag", CMover::GetMonsterFlag()); }  // 133
  void OnChangeGroundState(int onGround) override { Called("OnChangeGroundState"); CMover::OnChangeGroundState(onGround); }  // 134
  int IsPlayingGesture() override { Called("IsPlayingGesture"); return Answer("IsPlayingGesture", CMover::IsPlayingGesture()); }  // 135
  void UpdateDefenseType() override { Called("UpdateDefenseType"); CMover::UpdateDefenseType(); }  // 136
  int AddDefenseChangeInfo(unsigned char a, unsigned char b, uint32_t c, float d) override { Called("AddDefenseChangeInfo"); return Answer("AddDefenseChangeInfo", CMover::AddDefenseChangeInfo(a, b, c, d)); }  // 137
  int RemoveDefenseChangeInfo(unsigned char a, uint32_t b) override { Called("RemoveDefenseChangeInfo"); return Answer("RemoveDefenseChangeInfo", CMover::RemoveDefenseChangeInfo(a, b)); }  // 138
  void RemoveAllDefenseChangeInfo() override { Called("RemoveAllDefenseChangeInfo"); CMover::RemoveAllDefenseChangeInfo(); }  // 139
  // The recorded string repeats the method's spelling with its double p. Counting
  // "UpdateDefenseChangeInfo" would give 0.
  void UppdateDefenseChangeInfo(float dt) override { Called("UppdateDefenseChangeInfo"); CMover::UppdateDefenseChangeInfo(dt); }  // 140
  int ApplyDefenseChangeInfo() override { Called("ApplyDefenseChangeInfo"); return Answer("ApplyDefenseChangeInfo", CMover::ApplyDefenseChangeInfo()); }  // 141
  // Shares its recorded name with the overload below. CountOf adds up both, so a test that has to
  // know which form was called must override them or look at their effect.
  void ChangeDefenseTypeForce(unsigned char type) override { Called("ChangeDefenseTypeForce"); CMover::ChangeDefenseTypeForce(type); }  // 142
  void ChangeDefenseTypeForce(unsigned char type, float time) override { Called("ChangeDefenseTypeForce"); CMover::ChangeDefenseTypeForce(type, time); }  // 143
  void SetTargetID(uint32_t id) override { Called("SetTargetID"); CMover::SetTargetID(id); }  // 144
  void SetCurSuperArmorGage(double gage) override { Called("SetCurSuperArmorGage"); CMover::SetCurSuperArmorGage(gage); }  // 145
  void SetVisibleWeaponTrajectory(int visible) override { Called("SetVisibleWeaponTrajectory"); CMover::SetVisibleWeaponTrajectory(visible); }  // 146
  unsigned char IsSummonByAllyPlayer() override { Called("IsSummonByAllyPlayer"); return Answer("IsSummonByAllyPlayer", CMover::IsSummonByAllyPlayer()); }  // 147
  void TriggerEvent(int event) override { Called("TriggerEvent"); CMover::TriggerEvent(event); }  // 148
  // Every uint32_t fits a double exactly, so an id up to 4294967295 can be chosen without
  // rounding. The same answer is given whatever id is passed in.
  uint32_t GetEqualizerSummonmobID(uint32_t id) override { Called("GetEqualizerSummonmobID"); return Answer("GetEqualizerSummonmobID", CMover::GetEqualizerSummonmobID(id)); }  // 149

  // Gives the class Vision's runtime type information and creation by type. Creating an object
  // that way passes no arguments, so the class has to stay default constructible.
  V_DECLARE_DYNCREATE(AllOverridesMover)
};
