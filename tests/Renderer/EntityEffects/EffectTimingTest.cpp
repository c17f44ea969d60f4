// The timing of the per-entity effects: a frame time that is no usable time (not a
// number, infinite, negative) counts as 0 in every manager and record; the movement
// effect takes no copy in a frame in which no time passes; and what each manager's
// CreatePostProcess answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestHandle.h"

namespace {
const VColorRef kRed(255, 0, 0, 255);

struct TimingFixture : EffectFixture {
  VTestHandle<VisBaseEntity_cl> entity;
  void SetUp() override {
    EffectFixture::SetUp();
    entity = MakeSkinnedEntity();
    ASSERT_NE(entity, nullptr);
  }
};

// Frame times that are no time at all.
const float kNoTimes[] = {NAN, INFINITY, -INFINITY, -0.5f};
std::string Name(float t) { return "frame time " + std::to_string(t); }
}  // namespace

// Each bad frame time leaves every record as a frame of 0 s would, and the records go on
// to end on time afterwards (a time that is not a number used to stay in them for good).
TEST_F(TimingFixture, AFrameTimeThatIsNoTimeCountsAsZeroInEveryManager) {
  for (float bad : kNoTimes) {
    SCOPED_TRACE(Name(bad));
    // Movement: the record, its copy and its countdown stay where they were.
    VMovementManager movement;
    ASSERT_TRUE(movement.AddEntity(entity, 1.0f, 0.25f, 0.3f, kRed));
    VMovementObject* m = movement.Find(entity);
    movement.Tick(bad);
    ASSERT_EQ(movement.Find(entity), m);
    EXPECT_EQ(m->m_fElapsed, 0.0f);
    EXPECT_EQ(m->m_fCountdown, 0.25f);
    ASSERT_EQ(m->GetCopies().size(), 1u);
    EXPECT_EQ(m->GetCopies()[0]->m_fElapsed, 0.0f);
    movement.Tick(0.5f);
    movement.Tick(0.5f);
    EXPECT_EQ(movement.GetRecordCount(), 0);  // its duration has passed

    // Motion blur: the record still ends with its duration.
    VMotionBlurManager blur;
    ASSERT_TRUE(blur.AddEntity(entity, 1.0f, 1.0f));
    blur.Tick(bad);
    ASSERT_NE(blur.Find(entity), nullptr);
    EXPECT_EQ(blur.Find(entity)->m_fElapsed, 0.0f);
    blur.Tick(1.0f);
    EXPECT_EQ(blur.GetRecordCount(), 0);

    // Rim lighting and the skill quarter's pulse.
    VCustomRimLightingManager rim;
    ASSERT_TRUE(rim.AddSkillQuarterEntity(entity, 1.0f, 1.0f, 2.0f, kRed, 0));
    rim.Tick(0.25f);
    rim.Tick(bad);
    VCustomRimLightingObject* r = rim.Find(entity);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->m_fElapsed, 0.25f);
    EXPECT_FLOAT_EQ(r->m_fPulse, 0.5f);
    rim.Tick(0.75f);
    EXPECT_EQ(rim.GetRecordCount(), 0);

    // Sway: the phase stays a number and goes on from where it was.
    VSwayObjectManager sway;
    ASSERT_TRUE(sway.AddEntity(entity));
    VSwayObject* s = sway.Find(entity);
    sway.Tick(0.5f);
    sway.Tick(bad);
    EXPECT_FLOAT_EQ(s->m_fPhase, 0.5f);
    sway.Tick(1.5f);
    EXPECT_EQ(s->m_fPhase, 0.0f);  // reached the period

    // Screen focusing: a fade-out keeps its strength and still ends 2 s later.
    VScreenFocusingManager focusing;
    focusing.CreatePostProcess(frs);
    VPostProcessScreenFocusing* pp = focusing.GetPostProcess();
    ASSERT_NE(pp, nullptr);
    focusing.AddEntity(entity, 1.0f, kRed);
    focusing.ShowEffect(SCREENFOCUSING_ANIMINUS, 0.5f);
    EXPECT_TRUE(pp->AnimateStrength(bad));
    EXPECT_EQ(pp->GetStrength(), 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pp->AnimateStrength(0.5f));
    EXPECT_FALSE(pp->AnimateStrength(0.001f));
    EXPECT_EQ(focusing.GetRecordCount(), 0);
  }
}

// The records' own ticks, which a host can reach through the search operations, count a
// bad frame time as 0 too; so does the motion-blur sample clock of the drawing.
TEST_F(TimingFixture, ARecordsOwnTickCountsAFrameTimeThatIsNoTimeAsZero) {
  for (float bad : kNoTimes) {
    SCOPED_TRACE(Name(bad));
    VMovementManager movement;
    ASSERT_TRUE(movement.AddEntity(entity, 1.0f, 0.25f, 0.3f, kRed));
    VMovementObject* m = movement.Find(entity);
    EXPECT_TRUE(m->Tick(bad));
    EXPECT_EQ(m->m_fElapsed, 0.0f);
    EXPECT_EQ(m->m_fCountdown, 0.25f);
    EXPECT_EQ(m->GetCopies().size(), 1u);

    ObjectMotionBlur blur(entity);
    EXPECT_FALSE(blur.Advance(bad));
    EXPECT_EQ(blur.m_fElapsed, 0.0f);
    EXPECT_TRUE(blur.Advance(1.0f));
    blur.m_fTimeSinceSample = 0.0f;
    blur.Sample(hkvMat4(), hkvMat4(), bad);
    EXPECT_EQ(blur.m_fTimeSinceSample, 0.0f);
    blur.Sample(hkvMat4(), hkvMat4(), ObjectMotionBlur::ms_fSampleInterval * 2.0f);
    EXPECT_EQ(blur.m_fTimeSinceSample, 0.0f);  // sampled again

    VCustomRimLightingObject rim(entity);
    rim.m_fDuration = 1.0f;
    EXPECT_TRUE(rim.Tick(bad));
    EXPECT_EQ(rim.m_fElapsed, 0.0f);

    VSwayObject sway(entity);
    sway.m_fPhase = 0.5f;
    sway.Tick(bad);
    EXPECT_EQ(sway.m_fPhase, 0.5f);
  }
}

// A phase made no number by the host's own settings starts again from 0.
TEST_F(TimingFixture, ASwayPhaseThatIsNoNumberStartsAgainFromZero) {
  VSwayObject sway(entity);
  sway.m_fSpeed = NAN;
  sway.Tick(0.5f);
  EXPECT_EQ(sway.m_fPhase, 0.0f);
  sway.m_fSpeed = 1.0f;
  sway.Tick(0.5f);
  EXPECT_EQ(sway.m_fPhase, 0.5f);
}

// A frame of 0 s takes no copy, whatever the interval; with time passing, the countdown
// runs as always: a copy when it has run out, the next one the interval plus the
// overrun away (with interval 0: the overrun alone).
TEST_F(TimingFixture, MovementTakesNoCopyInAFrameOfNoTime) {
  VMovementManager movement;
  ASSERT_TRUE(movement.AddEntity(entity, 100.0f, 0.0f, 50.0f, kRed));
  VMovementObject* m = movement.Find(entity);
  ASSERT_EQ(m->GetCopies().size(), 1u);  // the copy taken when it was added
  for (int i = 0; i < 50; ++i) movement.Tick(0.0f);
  EXPECT_EQ(m->GetCopies().size(), 1u);
  EXPECT_EQ(m->GetCopies()[0]->m_fElapsed, 0.0f);  // paused copies do not age
  movement.Tick(0.1f);                              // countdown 0 - 0.1: a copy, next in 0 + 0.1
  EXPECT_EQ(m->GetCopies().size(), 2u);
  EXPECT_FLOAT_EQ(m->m_fCountdown, 0.1f);
  movement.Tick(0.05f);  // 0.05 left
  EXPECT_EQ(m->GetCopies().size(), 2u);
  movement.Tick(0.05f);  // run out exactly: a copy, next in 0
  EXPECT_EQ(m->GetCopies().size(), 3u);
  for (int i = 0; i < 10; ++i) movement.Tick(0.0f);
  EXPECT_EQ(m->GetCopies().size(), 3u);
  movement.Tick(NAN);
  EXPECT_EQ(m->GetCopies().size(), 3u);

  // A positive interval: frozen frames take nothing either, and the copy rule holds.
  VisBaseEntity_cl* other = MakeSkinnedEntity();
  ASSERT_TRUE(movement.AddEntity(other, 100.0f, 0.25f, 50.0f, kRed));
  VMovementObject* o = movement.Find(other);
  for (int i = 0; i < 50; ++i) movement.Tick(0.0f);
  EXPECT_EQ(o->GetCopies().size(), 1u);
  EXPECT_EQ(o->m_fCountdown, 0.25f);
  movement.Tick(0.3f);  // overran by 0.05: a copy, next in 0.3
  EXPECT_EQ(o->GetCopies().size(), 2u);
  EXPECT_FLOAT_EQ(o->m_fCountdown, 0.3f);
}

// Each manager's answer on its first and second call; either way it keeps the one
// post-processor it made on the node.
TEST_F(TimingFixture, CreatePostProcessAnswersAsEachManagerDoesAndKeepsOnePostProcessor) {
  struct Case {
    const char* name;
    VEntityEffectManagerBase* manager;
    bool first, second;
  };
  VMovementManager movement;
  VMotionBlurManager blur;
  VCustomRimLightingManager rim;
  VScreenFocusingManager focusing;
  VSwayObjectManager sway;
  const Case cases[] = {
      {"movement", &movement, false, false},
      {"motion blur", &blur, true, false},
      {"rim lighting", &rim, true, true},
      {"screen focusing", &focusing, true, true},
      {"sway", &sway, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.manager->CreatePostProcess(frs), c.first);
    VEntityEffectPostProcessBase* made = c.manager->GetPostProcessBase();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(c.manager->CreatePostProcess(frs), c.second);
    EXPECT_EQ(c.manager->GetPostProcessBase(), made);
  }
  EXPECT_EQ(frs->GetComponentCount(), 5);
}
