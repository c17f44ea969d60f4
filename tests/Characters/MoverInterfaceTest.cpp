// The overridable operations of the character: what they do when nothing
// overrides them, and that the library reaches every operation it calls at a
// fixed moment through the virtual table (a character that overrides them all).
#include <algorithm>
#include <stdexcept>
#include <string>

#include "EnginePlugin/ActionData/VAnimationInfo.h"
#include "MoverAllOverrides.h"
#include "MoverTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

V_IMPLEMENT_DYNCREATE(AllOverridesMover, CMover, &Vision::GetEngineModule())

namespace {
// A character that overrides only the enemy and friend tests.
class RuleMover : public CMover {
 public:
  int IsEnemy(CMover*) override { return 5; }
  int IsFriend(CMover*) override { return 6; }
  // The protected operations, for the test.
  using CMover::CheckCollisionEnable;
  using CMover::CheckCollisionEnable2;
};

using MoverInterface = MoverFixture;

// The calls among names, in the order they were made.
std::vector<std::string> CallsAmong(const AllOverridesMover& m, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& c : m.m_Calls)
    if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
  return out;
}
}  // namespace

TEST_F(MoverInterface, ACharacterThatOverridesNothing) {
  VSmartPtr<RuleMover> m = new RuleMover();
  CMover& c = *m;
  EXPECT_EQ(c.IsCanHit(0, 0), 1);
  EXPECT_EQ(c.GetCombatType(), -1);
  EXPECT_EQ(c.GetHP(), 1);
  EXPECT_EQ(c.GetMaxHP(), 1);
  EXPECT_EQ(c.GetSG(), 1);
  EXPECT_EQ(c.GetMaxSG(), 1);
  EXPECT_FLOAT_EQ(c.GetLinkEffectScale(), 1.0f);
  EXPECT_FLOAT_EQ(c.GetLinkEffectOffsetZ(), 0.0f);
  EXPECT_EQ(c.GetEqualizerSummonmobID(77), 77u);
  EXPECT_TRUE(c.GetServerDestPos().isZero());
  EXPECT_TRUE(c.GetSkillDestPos().isZero());
  EXPECT_EQ(c.IsMyPlayer(), 0);
  EXPECT_EQ(c.IsParty(&c), 0);
  EXPECT_EQ(c.GetAiStateString(3), nullptr);
  EXPECT_EQ(c.DamageProcessHP(1, -5, 0), 1);
  EXPECT_EQ(c.ActionProcess(1), 1);
  EXPECT_EQ(c.OnHitProjectile(nullptr), 1);
  EXPECT_EQ(c.IsClearBuff(1, 1), 1);
  EXPECT_TRUE(c.IsCanDamagedMonster());
  EXPECT_FLOAT_EQ(c.GetAttackSpeedRate(), 1.0f);
  EXPECT_FLOAT_EQ(c.GetCurrentAnimationTime(), -1.0f);  // no state machine
  EXPECT_FLOAT_EQ(m->CheckCollisionEnable(), 0.0f);
  EXPECT_FLOAT_EQ(m->CheckCollisionEnable2(hkvVec3(1, 2, 3)), 0.0f);
  c.SetOrientation(33, 0, 0);
  EXPECT_FLOAT_EQ(c.GetMovingYaw(), 33.0f);
  EXPECT_FLOAT_EQ(c.GetOrientationYaw(), 33.0f);
  // The members the operations write.
  c.SetDamageEffect(9);
  EXPECT_EQ(c.GetDamageEffectState(), DAMAGEEFFECT_SHOW);
  EXPECT_TRUE(c.IsDamageEffectShow());
  c.ClearDamageEffect();
  EXPECT_FALSE(c.IsDamageEffectShow());
  c.SetMouseOverEffect();
  EXPECT_EQ(c.GetMouseOverEffect(), 1);
  c.ClearMouseOverEffect();
  EXPECT_EQ(c.GetMouseOverEffect(), 0);
  c.SetEscapeDamage(2.5f);
  EXPECT_FLOAT_EQ(c.GetEscapeDamage(), 2.5f);
  c.ClearEscapeDamage();
  EXPECT_FLOAT_EQ(c.GetEscapeDamage(), 0.0f);
  c.OnChangeGroundState(0);
  EXPECT_EQ(c.IsOnGround(), 0);
  c.SetTargetID(12);
  EXPECT_EQ(c.GetTargetID(), 12u);
  c.SetCurSuperArmorGage(0.75);
  EXPECT_DOUBLE_EQ(c.GetCurSuperArmorGage(), 0.75);
  c.SetDamageMove(4);
  EXPECT_EQ(c.GetDamageMove(), 4);
  EXPECT_EQ(c.IsExtraMoving(), 0);
  c.ClearExtraMoving();
  EXPECT_EQ(c.IsExtraMoving(), 0);
  tagACTION_BUFFER r(7, 0.5f);
  c.AddActionBuffer(r);
  EXPECT_EQ(c.GetActionBuffer().GetCount(), 1);
  c.DeleteActionBuffer();
  EXPECT_EQ(c.GetActionBuffer().GetCount(), 0);
}

TEST_F(MoverInterface, DamageMotionDisplayByDefenseType) {
  // Rows: defense types 0..6; columns: damage types 0..5.
  const int expect[7][6] = {
      {0, 1, 1, 1, 1, 1},  // 0
      {0, 0, 1, 0, 1, 0},  // 1: types 2 and 4
      {0, 0, 0, 1, 1, 0},  // 2: types 3 and 4
      {0, 0, 0, 0, 0, 0},  // 3
      {0, 1, 1, 1, 1, 1},  // 4
      {0, 0, 0, 0, 0, 0},  // 5
      {0, 1, 1, 1, 1, 1},  // 6
  };
  VSmartPtr<CMover> m = new CMover();
  for (int d = 0; d < 7; ++d) {
    m->SetDefenseType((unsigned char)d);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(m->IsDamageMotionDisplay((unsigned char)t), expect[d][t]) << d << " " << t;
  }
}

TEST_F(MoverInterface, TheChainTestsFollowTheOverriddenRelations) {
  VSmartPtr<RuleMover> m = new RuleMover();
  VSmartPtr<CMover> other = new CMover();
  EXPECT_EQ(m->IsEnemyForChain(other), 5);
  EXPECT_EQ(m->IsFriendForChain(other), 6);
  // Without overrides: by object type.
  VSmartPtr<CMover> a = new CMover(), b = new CMover();
  a->SetType(1);
  b->SetType(2);
  EXPECT_EQ(a->IsEnemyForChain(b), 1);
  EXPECT_EQ(a->IsFriendForChain(b), 0);
  b->SetType(1);
  EXPECT_EQ(a->IsEnemy(b), 0);
  EXPECT_EQ(a->IsFriend(b), 1);
  EXPECT_EQ(a->IsEnemy(nullptr), 0);
}

namespace {
class AllOverridesFixture : public MoverFixture {
 protected:
  AllOverridesMover* Make(unsigned char type) {
    auto* m = static_cast<AllOverridesMover*>(Vision::Game.CreateEntity("AllOverridesMover", hkvVec3()));
    EXPECT_NE(m, nullptr);
    m->SetType(type);
    return m;
  }
};
}  // namespace

TEST_F(AllOverridesFixture, TheSequenceChangeCarriesTheValuesOfTheirPlaces) {
  AllOverridesMover* m = Make(1);
  m->SetMeshData("Hero", nullptr, 0);
  const std::vector<std::string> queries = {"GetSkillLevel", "GetSkillChargeStep", "GetCombatType", "GetDivergenceValue",
                                            "GetPromotionLevel", "GetComboCount", "GetPromotionSubWeaponIndex", "IsGMHide",
                                            "GetActionCondition", "GetPvpCondition", "NotifyChangedActionTrigger"};
  double value = 2;
  for (const std::string& q : queries) m->m_Answers[q] = value++;
  m->m_Calls.clear();
  m->ChangeSequence("B_Run", 1);
  ASSERT_EQ(m_Hub.m_Changes.size(), 1u);
  const HubLog::Change& c = m_Hub.m_Changes[0];
  EXPECT_EQ(c.mover, m);
  EXPECT_EQ(c.name, "B_Run");
  EXPECT_EQ(c.control, m->GetCurrentControl());
  const int32_t expect[7] = {2, 3, 4, 5, 6, 8, 10};  // level, charge step, combat type, divergence, promotion, sub-weapon, action condition
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.filter[i], expect[i]) << i;
  EXPECT_EQ(CallsAmong(*m, queries),
            (std::vector<std::string>{"GetSkillLevel", "GetSkillChargeStep", "GetCombatType", "GetDivergenceValue", "GetPromotionLevel",
                                      "GetPromotionSubWeaponIndex", "GetActionCondition", "NotifyChangedActionTrigger"}));
  // The particle trigger asks only the first five, and only for another name.
  m->m_Calls.clear();
  m->ChangeParticleTrigger("b_run", nullptr);  // the same name in other letters
  EXPECT_TRUE(CallsAmong(*m, queries).empty());
  m->ChangeParticleTrigger("A_Attack01", nullptr);
  EXPECT_EQ(CallsAmong(*m, queries), (std::vector<std::string>{"GetSkillLevel", "GetSkillChargeStep", "GetCombatType",
                                                                "GetDivergenceValue", "GetPromotionLevel"}));
  EXPECT_EQ(m->GetCurActionTriggerName(), "A_Attack01");
  EXPECT_EQ(m_Hub.m_Changes.size(), 1u);  // not through the hub
  // An animation whose action data asks for it drops the queue of the animation being left.
  VAnimationInfo clearing;
  clearing.m_iMode = 1;
  m->SetCurMotionEvent(&clearing);
  m->m_Calls.clear();
  m->ChangeSequence("B_Stand", 1);
  EXPECT_EQ(m->CountOf("DeleteActionBuffer"), 1);
  EXPECT_EQ(m->GetCurMotionEvent(), nullptr);  // without an animation-trigger component there is no action data
  m->ChangeSequence("B_Run", 1);
  EXPECT_EQ(m->CountOf("DeleteActionBuffer"), 1);
}

namespace {
// A character whose override named by the test throws the host's exception.
class ThrowingSetUpMover : public AllOverridesMover {
 public:
  std::string m_sThrowAt;
  void Called(const char* name) override {
    AllOverridesMover::Called(name);
    if (m_sThrowAt == name) throw std::runtime_error("host failure");
  }
  V_DECLARE_DYNCREATE(ThrowingSetUpMover)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(ThrowingSetUpMover, AllOverridesMover, &Vision::GetEngineModule())

// The animation set-up sets the keys up with the first dynamic loading's mark cleared, and
// puts the mark back as it found it however the set-up ends: an override that throws there
// leaves a character loading for the first time marked so.
TEST_F(AllOverridesFixture, AnOverrideThatThrowsInTheAnimationSetUpLeavesTheFirstLoadingMarkAsFound) {
  for (const char* at : {"SetupAnimInfo", "SetupExtraAnimInfo"}) {
    SCOPED_TRACE(at);
    VTestHandle<ThrowingSetUpMover> m = static_cast<ThrowingSetUpMover*>(Vision::Game.CreateEntity("ThrowingSetUpMover", hkvVec3()));
    ASSERT_TRUE(m);
    m->SetType(1);
    m->SetFirstDynamicLoading(true);
    m->m_sThrowAt = at;
    EXPECT_THROW(m->SetMeshData("Hero", nullptr, 0), std::runtime_error);
    QV_SKIP_IF_TAKEN(m);
    EXPECT_EQ(m->CountOf(at), 1);
    EXPECT_TRUE(m->GetFirstDynamicLoading());
    m->Remove();
  }
}

TEST_F(AllOverridesFixture, SetUpCallsItsHooksInOrder) {
  const std::vector<std::string> hooks = {"RemoveAnimInfo", "SetupAnimInfo", "SetupExtraAnimInfo", "SetupWinMotionClass",
                                          "CheckAnimTurnData", "AddAnimInfo"};
  AllOverridesMover* player = Make(1);
  player->SetObjectIndex(3);
  player->SetMeshData("Hero", nullptr, 0);
  // The engine set holds B_Win01: the win-motion hook with its key, then the one without arguments at the end.
  EXPECT_EQ(CallsAmong(*player, hooks), (std::vector<std::string>{"RemoveAnimInfo", "SetupAnimInfo", "SetupExtraAnimInfo",
                                                                   "SetupWinMotionClass", "CheckAnimTurnData", "SetupWinMotionClass"}));
  // A monster in the game: the extra set-up with the mode, then the host's animation info.
  AllOverridesMover* monster = Make(2);
  monster->SetMeshData("Hero", nullptr, 0);
  EXPECT_EQ(CallsAmong(*monster, hooks), (std::vector<std::string>{"SetupAnimInfo", "SetupExtraAnimInfo", "SetupWinMotionClass",
                                                                    "AddAnimInfo", "CheckAnimTurnData", "SetupWinMotionClass"}));
  // In the editor the sequence change by name fixes the motion delta.
  const EditorScope editor(true);  // left as found however the test ends
  player->m_Calls.clear();
  player->ChangeSequence("B_Run", 1);
  EXPECT_EQ(player->CountOf("SetFixedMotionDelta"), 1);
  EXPECT_EQ(player->GetFixedMotionDelta(), 1);
}

TEST_F(AllOverridesFixture, FrameTimeSpeedYawAndEndHookGoThroughTheirPlaces) {
  VTestHandle<AllOverridesMover> m = Make(1);
  m->SetMeshData("Hero", nullptr, 0);
  // Every think asks the defense-change update with the frame time.
  m->m_Calls.clear();
  Frames(3, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->CountOf("UppdateDefenseChangeInfo"), 3);
  // A gesture plays at speed 1 even in slow motion.
  m->SetSlowTime(1.0f, 0.25f);
  m->ChangeSequence("B_Run", 1);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 0.25f);
  m->m_Answers["IsPlayingGesture"] = 1;
  m->ChangeSequence("B_Stand", 1);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 1.0f);
  m->m_Answers.erase("IsPlayingGesture");
  // The shake's yaw is taken relative to the facing query, not the moving one.
  m->m_Answers["GetOrientationYaw"] = 90;
  m->m_Answers["GetMovingYaw"] = 45;
  m->SetBaseBoneMove(4, 10, 100, 90, 1);
  Frames(1, 0.5f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_TRUE(m->GetBaseBoneMoveOffset().isEqual(hkvVec3(5, 0, 0), 1e-3f));
  // The upper body's pitch layer plays at the attack speed rate.
  m->m_Answers["GetAttackSpeedRate"] = 2;
  m->BlendInUpperBodyAnimation(0.5f, m->GetAnimIndex(VString("Jump")), 1, 1.0f, 0.0f);
  EXPECT_EQ(m->CountOf("GetAttackSpeedRate"), 1);
  EXPECT_FLOAT_EQ(m->GetPitchControl(0)->GetSpeed(), 2.0f);
  EXPECT_FLOAT_EQ(m->GetPitchControl(1)->GetSpeed(), 2.0f);
  // The end of a sequence that does not loop calls the end-of-sequence hook.
  m->ChangeSequence("A_Attack01", 1);
  m->m_Calls.clear();
  Vision::Game.SendMsg(m, CMover::MSG_TRANSITION_EVENT, CMover::SEQUENCE_END_EVENT, 0);
  EXPECT_EQ(m->m_Calls, (std::vector<std::string>{"ClearMotion"}));
  // De-init: the animation info, Destroy (with the link effect), nothing more of the interface.
  m->SetLinkEffectID(4);
  m->m_Calls.clear();
  VSmartPtr<AllOverridesMover> keep = m;
  keep->Remove();
  Frames(1, 0.1f);
  EXPECT_EQ(keep->m_Calls, (std::vector<std::string>{"RemoveAnimInfo", "Destroy", "RemoveLinkEffect", "RemoveAnimInfo"}));
}
