// Entity collections hold their entities weakly; entity templates; the timer's tick count.
#include <gtest/gtest.h>

#include "Vision/VisEntityCollection_cl.h"
#include "Vision/Vision.h"

namespace {
// Each test gets an engine run of its own. GoogleTest calls TearDown even when the assertion in
// SetUp fails, so DeInit also follows an Init that failed.
struct Collection : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
};
}  // namespace

TEST_F(Collection, EntitiesThatGoAnswerNullAndArePurged) {
  VisEntityCollection_cl c(2, 1);
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl* b = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl* d = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  c.AppendEntry(a);
  c.AppendEntry(b);
  // A null entity is not taken in: four calls leave three entries, with d at index 2.
  c.AppendEntry(nullptr);
  c.AppendEntry(d);
  ASSERT_EQ(c.GetNumEntries(), 3);
  EXPECT_EQ(c.GetSize(), 3);  // grew by its step of 1 (a quarter of 2 is smaller)
  EXPECT_EQ(c.GetIndexOf(b), 1);
  EXPECT_EQ(c.GetEntry(3), nullptr);
  EXPECT_EQ(c.GetEntry(-1), nullptr);
  b->Remove();
  EXPECT_EQ(c.GetEntry(1), b);  // until it is disposed
  // The frame disposes of b, but its slot stays and answers null, so d keeps index 2 until
  // PurgeGone closes the gap and moves it to 1.
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(c.GetEntry(1), nullptr);
  EXPECT_FALSE(c.Contains(b));
  EXPECT_EQ(c.PurgeGone(), 1);
  ASSERT_EQ(c.GetNumEntries(), 2);
  EXPECT_EQ(c.GetEntry(1), d);
  EXPECT_TRUE(c.Remove(a));
  EXPECT_FALSE(c.Remove(a));
  // An index past the end changes nothing; the next call takes out d, the one entry left.
  c.RemoveAt(5);
  c.RemoveAt(0);
  EXPECT_EQ(c.GetNumEntries(), 0);
  c.AppendEntry(d);
  // Unloading disposes of d at once, with no frame run in between.
  Vision::UnloadScene();
  EXPECT_EQ(c.GetEntry(0), nullptr);
  EXPECT_EQ(c.PurgeGone(), 1);
}

TEST_F(Collection, TemplatesMakeEntities) {
  VisEntityTemplate_cl t;
  // Written in lower case on purpose: the class is found whatever the case of its name.
  t.m_sClassName = "visbaseentity_cl";
  t.m_vPosition.set(1, 2, 3);
  t.m_vOrientation.set(90, 0, 0);
  t.m_vScaling.set(2, 2, 2);
  t.m_sKey = "Made";
  t.m_sProperties = "a=1";
  VisBaseEntity_cl* e = Vision::Game.CreateEntity(t);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_FLOAT_EQ(e->GetOrientation().x, 90);
  EXPECT_EQ(e->GetScaling(), hkvVec3(2, 2, 2));
  EXPECT_STREQ(e->GetEntityKey(), "Made");
  EXPECT_STREQ(e->GetEntityProperty("a"), "1");
  t.m_sClassName = "Nothing";
  EXPECT_EQ(Vision::Game.CreateEntity(t), nullptr);
  // The type wins over the name, which still says "Nothing".
  t.m_pClassType = V_RUNTIME_CLASS(VisBaseEntity_cl);
  EXPECT_NE(Vision::Game.CreateEntity(t), nullptr);
}

TEST_F(Collection, TheTimerCountsTicksInMilliseconds) {
  EXPECT_EQ(Vision::GetTimer()->GetTickCount(), 0u);
  // 0.0625 s is 62.5 ms, and the half is not rounded up.
  ASSERT_TRUE(Vision::RunFrame(0.0625f));
  EXPECT_EQ(Vision::GetTimer()->GetTickCount(), 62u);
  // 2^32 ms is 4294967.296 s, so one second more leaves 1000 in 32 bits.
  Vision::GetTimer()->SetTime(4294967.296 + 1.0);
  EXPECT_EQ(Vision::GetTimer()->GetTickCount(), 1000u);  // wraps as the system counter does
}
