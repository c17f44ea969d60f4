// Delayed projectiles and continuous melee hits as attack-judgement records of
// the character's action queue, and the random trap index.
#include "Characters/SContinuousMelee.h"
#include "Characters/SDelayedProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "MoverAllOverrides.h"
#include "MoverTestSupport.h"
#include "Windows/VWindows.h"
#include "Support/DelayedHitRecords.h"

namespace {
using Delayed = MoverFixture;

// One attack-judgement record decoded for comparison: the first five fields come from the buffer's
// payload in the order it was written, the last three from the record's own members.
struct Judgment {
  int16_t id;
  int32_t parameter;
  uint8_t continuous, delayed;
  float yaw;
  ActionTrigger* trigger;
  float time;
  uint8_t kind;
};

Judgment Read(const tagACTION_BUFFER& r) {
  Judgment j{};
  // Each GetValue moves the cursor on, so types and order here must match what the character
  // writes. Ending exactly at the written size shows that no value is left unread.
  int cursor = 0;
  EXPECT_TRUE(r.GetValue(cursor, j.id));
  EXPECT_TRUE(r.GetValue(cursor, j.parameter));
  EXPECT_TRUE(r.GetValue(cursor, j.continuous));
  EXPECT_TRUE(r.GetValue(cursor, j.delayed));
  EXPECT_TRUE(r.GetValue(cursor, j.yaw));
  EXPECT_EQ(cursor, r.GetWrittenSize());
  j.trigger = r.m_pTrigger;
  j.time = r.m_fTime;
  j.kind = r.m_byKind;
  return j;
}

AllOverridesMover* Make() {
  auto* m = static_cast<AllOverridesMover*>(Vision::Game.CreateEntity("AllOverridesMover", hkvVec3()));
  // A preset answer that is easy to recognise: the yaw read back from a queued projectile record
  // must be this 33.5.
  m->m_Answers["GetMovingYaw"] = 33.5;
  return m;
}
}  // namespace

TEST_F(Delayed, ADelayedProjectileFallsDueOnceAsAnAttackJudgment) {
  AllOverridesMover* m = Make();
  AttackJudgmentTrigger arrow = Trigger("arrow", 12), bolt = Trigger("bolt", 13);
  SDelayedProjectile* now = Projectile(&arrow, 0.0f, 7);
  SDelayedProjectile* later = Projectile(&bolt, 0.25f, -2);
  m->SetDelayedProjectile(now);
  m->SetDelayedProjectile(later);
  EXPECT_EQ(m->GetUsedDelayedProjectile(&arrow), nullptr);  // not fired yet
  // A delay of 0 is due at the first check, while the bolt has run only 0.1 of its 0.25.
  m->CheckDelayedProjectile(0.1f);
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 1);
  const Judgment j = Read(*m->GetActionBuffer().GetAt(0));
  EXPECT_EQ(j.kind, 1);
  EXPECT_EQ(j.id, 12);
  EXPECT_EQ(j.parameter, 7);
  EXPECT_EQ(j.continuous, 0);
  EXPECT_EQ(j.delayed, 1);
  EXPECT_FLOAT_EQ(j.yaw, 33.5f);
  EXPECT_EQ(j.trigger, &arrow);
  EXPECT_FLOAT_EQ(j.time, 0.0f);
  EXPECT_EQ(m->GetUsedDelayedProjectile(&arrow), now);
  EXPECT_EQ(m->GetUsedDelayedProjectile(&bolt), nullptr);
  // At 0.2 the bolt is still waiting and the arrow, already fired, must not queue a second record.
  m->CheckDelayedProjectile(0.1f);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 1);
  m->CheckDelayedProjectile(0.1f);  // 0.3: the bolt
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 2);
  EXPECT_EQ(Read(*m->GetActionBuffer().GetAt(1)).parameter, -2);
  for (int i = 0; i < 5; ++i) m->CheckDelayedProjectile(0.1f);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 2);  // fired ones stay, never again
  // Three checks and then five more of 0.1 each make 0.8: a fired record's clock keeps running as
  // long as it stays in the list.
  EXPECT_FLOAT_EQ(now->m_fElapsed, 0.8f);
  // The host deletes what it used; the rest goes with the character.
  m->DeleteDelayedProjectile(now);
  EXPECT_EQ(m->GetDelayedProjectiles().size(), 1u);
  // This one lives on the stack and was never handed over, so deletion must go by membership in
  // the list; freeing it would be an invalid delete.
  SDelayedProjectile stranger;
  m->DeleteDelayedProjectile(&stranger);
  m->DeleteDelayedProjectile(nullptr);
  EXPECT_EQ(m->GetDelayedProjectiles().size(), 1u);
}

TEST_F(Delayed, RecordsWithoutTriggerAreNotTaken) {
  AllOverridesMover* m = Make();
  ClearLog();
  m->SetDelayedProjectile(nullptr);
  m->SetDelayedProjectile(Projectile(nullptr, 0.0f, 1));  // freed: the character owned it
  m->AddContinuousMelee(nullptr, 1);
  EXPECT_TRUE(m->GetDelayedProjectiles().empty());
  EXPECT_TRUE(m->GetContinuousMeleeList().empty());
  // One line for the null record and one for the record whose trigger is null.
  EXPECT_EQ(LogCount("SetDelayedProjectile>>"), 2);
  EXPECT_EQ(LogCount("AddContinuousMelee>>"), 1);
  EXPECT_EQ(m->GetContinuousMelee(nullptr), nullptr);
  // A step far past the zero delay used above, so an empty queue shows that nothing was kept.
  m->CheckDelayedProjectile(1.0f);
  m->CheckContinuousMelee(1.0f);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
}

TEST_F(Delayed, AContinuousMeleeRepeatsAtItsIntervalUntilItsTimeRunsOut) {
  AllOverridesMover* m = Make();
  AttackJudgmentTrigger spin = Trigger("spin", 4, 1.0f, 0.25f);
  m->AddContinuousMelee(&spin, 9);
  ASSERT_NE(m->GetContinuousMelee(&spin), nullptr);
  EXPECT_FLOAT_EQ(m->GetContinuousMelee(&spin)->m_fTimeLeft, 1.0f);
  EXPECT_FLOAT_EQ(m->GetContinuousMelee(&spin)->m_fTimer, 0.25f);
  // A second trigger object of the same name adds nothing.
  AttackJudgmentTrigger twin = Trigger("spin", 5, 9.0f, 0.1f);
  m->AddContinuousMelee(&twin, 1);
  EXPECT_EQ(m->GetContinuousMeleeList().size(), 1u);
  // The lookup goes by the trigger's name, not its address, so the twin finds the record that spin
  // made.
  EXPECT_EQ(m->GetContinuousMelee(&twin), m->GetContinuousMelee(&spin));
  std::vector<int> queuedAt;
  // With steps of 0.125 the 0.25 interval runs out on each second call, and the total time of 1.0
  // is used up at call 8. That call still queues its hit before the record goes; calls 9 and 10
  // add nothing. These fractions are exact in binary, so no rounding shifts a call.
  for (int call = 1; call <= 10; ++call) {
    const int before = m->GetActionBuffer().GetCount();
    m->CheckContinuousMelee(0.125f);
    if (m->GetActionBuffer().GetCount() > before) queuedAt.push_back(call);
    if (call == 7) {
      EXPECT_EQ(m->GetContinuousMeleeList().size(), 1u);
    }
    if (call == 8) {
      EXPECT_TRUE(m->GetContinuousMeleeList().empty());
    }
  }
  EXPECT_EQ(queuedAt, (std::vector<int>{2, 4, 6, 8}));
  const Judgment j = Read(*m->GetActionBuffer().GetAt(0));
  EXPECT_EQ(j.id, 4);
  EXPECT_EQ(j.parameter, 9);
  EXPECT_EQ(j.continuous, 1);
  // The two flags tell the sources apart: a melee hit is continuous and not delayed, a projectile
  // the reverse.
  EXPECT_EQ(j.delayed, 0);
  EXPECT_EQ(j.trigger, &spin);
  // Gone: a new one of the name may come.
  m->AddContinuousMelee(&twin, 1);
  EXPECT_EQ(m->GetContinuousMeleeList().size(), 1u);
}

TEST_F(Delayed, AFullQueueDropsTheRecordButTheTimersGoOn) {
  AllOverridesMover* m = Make();
  // Fills the queue to its capacity so that the hits falling due below find no room.
  for (int i = 0; i < CActionBuffer::MAX_ACTION_BUFFER; ++i) {
    tagACTION_BUFFER filler(3, 10.0f);
    m->AddActionBuffer(filler);
  }
  AttackJudgmentTrigger arrow = Trigger("arrow", 1), spin = Trigger("spin", 2, 1.0f, 0.1f);
  SDelayedProjectile* p = Projectile(&arrow, 0.0f, 0);
  m->SetDelayedProjectile(p);
  m->AddContinuousMelee(&spin, 0);
  m->CheckDelayedProjectile(0.2f);
  m->CheckContinuousMelee(0.2f);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), CActionBuffer::MAX_ACTION_BUFFER);
  // The projectile counts as fired although its record was dropped.
  EXPECT_EQ(p->m_byFired, 1);
  // The step of 0.2 overshoots the 0.1 interval, yet the timer stands at a full interval again
  // afterwards.
  EXPECT_FLOAT_EQ(m->GetContinuousMelee(&spin)->m_fTimer, 0.1f);
}

TEST_F(Delayed, TheCharacterChecksBothListsEveryFrameAndFreesThemAtItsEnd) {
  VTestHandle<AllOverridesMover> m = Make();
  AttackJudgmentTrigger arrow = Trigger("arrow", 1), spin = Trigger("spin", 2, 10.0f, 0.1f);
  m->SetDelayedProjectile(Projectile(&arrow, 0.15f, 0));
  m->AddContinuousMelee(&spin, 0);
  // No check is called by hand here; the frames must do it. The projectile's 0.15 passes in the
  // second frame (0.2), and the 0.1 melee interval ends in both, which gives 1 + 2 records.
  Frames(2, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 3);  // the projectile once, the melee hit twice
  // Destroyed with records in both lists: nothing is left behind (the sanitizer's leak check).
  m->Remove();
  Frames(1, 0.1f);
}

TEST_F(Delayed, RandomTrapIndices) {
  TestMover* m = Create();
  // A fixed seed makes the draws repeatable: the Windows runtime's rand gives 41 and then 18467
  // after srand(1).
  WinCRT::srand(1);
  EXPECT_EQ(m->CreateRandomTrapIndex(), 41);
  // Reading returns the current index and then advances it, so the first read still gives the
  // created 41 and the next gives 42.
  EXPECT_EQ(m->GetRandomTrapIndex(), 41);
  EXPECT_EQ(m->GetRandomTrapIndex(), 42);
  m->SetRandomTrapIndex(999999);
  EXPECT_EQ(m->GetRandomTrapIndex(), 999999);
  // The index wraps: after 999999 comes 0, not 1000000.
  EXPECT_EQ(m->GetRandomTrapIndex(), 0);
  EXPECT_EQ(m->GetRandomTrapIndex(), 1);
  // This is the generator's second draw, so setting and reading the index in between used up no
  // random number.
  EXPECT_EQ(m->CreateRandomTrapIndex(), 18467);
}
