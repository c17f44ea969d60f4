// Projected wall marks: their life, fade-out and removal by the wall-mark manager.
#include <gtest/gtest.h>

#include <cmath>

#include "EnginePlugin/VWallmarkManager.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/Vision.h"

namespace {
// The manager is the one global instance and is shared by the tests. TearDown empties it while the
// engine is still up, so the exact counts the tests compare start from zero.
struct WallmarkTest : ::testing::Test {
  VWallmarkManager& manager = VWallmarkManager::GlobalManager();
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override {
    manager.RemoveAll();
    Vision::DeInit();
  }
  // Only the life and the fade time, both in seconds, differ between tests. The origin lies 5
  // above the position, so mixing up the two would show.
  VProjectedWallmark* Make(float life, float fade) {
    return manager.CreateProjectedWallmark(hkvVec3(10, 20, 0), hkvVec3(10, 20, 5), 40.0f, 120.0f, nullptr, 2,
                                           VColorRef(255, 255, 255, 255), 30.0f, life, fade);
  }
};
}  // namespace

TEST_F(WallmarkTest, LivesFadesOutAndIsRemoved) {
  VProjectedWallmarkPtr mark = Make(1.0f, 0.5f);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetPosition(), hkvVec3(10, 20, 0));
  EXPECT_EQ(mark->GetOrigin(), hkvVec3(10, 20, 5));
  EXPECT_EQ(mark->GetDepth(), 120.0f);
  EXPECT_EQ(mark->GetRotation(), 30.0f);
  // Times count from the mark's creation. The fade follows the life instead of being part of it:
  // with life 1 and fade 0.5 the mark is opaque up to 1.0, at 1.25 has (1.5 - 1.25) / 0.5 = 0.5
  // left, and leaves the list at 1.5.
  struct { float t; float alpha; bool listed; } steps[] = {{0.5f, 1.0f, true}, {1.0f, 1.0f, true}, {1.25f, 0.5f, true}, {1.5f, 0.0f, false}};
  float time = 0.0f;
  for (const auto& s : steps) {
    // RunFrame takes the step, not the absolute time. The steps 0.5, 0.5, 0.25 and 0.25 are exact
    // in binary, so the last frame lands on 1.5 without rounding.
    ASSERT_TRUE(Vision::RunFrame(s.t - time));
    time = s.t;
    EXPECT_NEAR(mark->GetFadeAlpha(), s.alpha, 1e-5f) << s.t;
    EXPECT_EQ(manager.GetProjectedWallmarkCount() == 1, s.listed) << s.t;
    // The test's own smart pointer keeps the mark readable after the manager has dropped it.
    EXPECT_EQ(mark->IsRemoved(), !s.listed) << s.t;
  }
}

TEST_F(WallmarkTest, WithoutLifeItStaysUntilTheWorldGoes) {
  // A life of 0 means no end, while a fade of 0 after a real life means the mark goes at once,
  // with alpha 0. One frame of 100 seconds is far past the second mark's end.
  VProjectedWallmarkPtr lasting = Make(0.0f, 0.0f);
  VProjectedWallmarkPtr noFade = Make(0.5f, 0.0f);
  ASSERT_TRUE(Vision::RunFrame(100.0f));
  EXPECT_FALSE(lasting->IsRemoved());
  EXPECT_EQ(lasting->GetFadeAlpha(), 1.0f);
  EXPECT_TRUE(noFade->IsRemoved());
  EXPECT_EQ(noFade->GetFadeAlpha(), 0.0f);
  Vision::UnloadScene();
  EXPECT_TRUE(lasting->IsRemoved());
  EXPECT_EQ(manager.GetProjectedWallmarkCount(), 0);
}

TEST_F(WallmarkTest, RefusesValuesThatAreNotNumbersAndRemovesByHand) {
  EXPECT_EQ(manager.CreateProjectedWallmark(hkvVec3(NAN, 0, 0), hkvVec3(), 1, 1, nullptr, 2, VColorRef(), 0, 1, 0), nullptr);
  // An infinite life is refused as well; a lasting mark is asked for with life 0.
  EXPECT_EQ(manager.CreateProjectedWallmark(hkvVec3(), hkvVec3(), 1, 1, nullptr, 2, VColorRef(), 0, INFINITY, 0), nullptr);
  EXPECT_EQ(manager.GetProjectedWallmarkCount(), 0);
  VProjectedWallmarkPtr mark = Make(5.0f, 0.5f);
  EXPECT_TRUE(manager.RemoveProjectedWallmark(mark));
  // The second removal answers false because the mark is no longer listed.
  EXPECT_FALSE(manager.RemoveProjectedWallmark(mark));
  EXPECT_TRUE(mark->IsRemoved());
}

TEST_F(WallmarkTest, ParticleMarksAlignOnSurfacesOnly) {
  // The ground is a box whose top face is at z = 0, reaching 100 to each side in x and y.
  vHavokPhysicsModule::GetInstance()->AddStaticBox(hkvAlignedBBox(hkvVec3(-100, -100, -10), hkvVec3(100, 100, 0)), 1);
  hkvVec3 pos(7, 7, 7), normal;
  // Above the ground, facing up: it lies on the ground.
  ASSERT_TRUE(manager.TryAlignWallmark(hkvVec3(10, 0, 5), hkvVec3(0, 0, 1), 20.0f, 0.0f, pos, normal, 0.1f));
  EXPECT_TRUE(pos.isEqual(hkvVec3(10, 0, 0), 1e-4f));
  EXPECT_TRUE(normal.isEqual(hkvVec3(0, 0, 1), 1e-4f));
  // Too high above it, beside it, or facing a surface it does not match: no.
  hkvVec3 kept(7, 7, 7);
  // The refused calls get a position preset to 7, 7, 7, which must come back untouched; the
  // comparison below has tolerance 0.
  EXPECT_FALSE(manager.TryAlignWallmark(hkvVec3(10, 0, 500), hkvVec3(0, 0, 1), 20.0f, 0.0f, kept, normal, 0.1f));
  EXPECT_FALSE(manager.TryAlignWallmark(hkvVec3(500, 0, 5), hkvVec3(0, 0, 1), 20.0f, 0.0f, kept, normal, 0.1f));
  EXPECT_FALSE(manager.TryAlignWallmark(hkvVec3(10, 0, 5), hkvVec3(0.7f, 0, 0.7f), 20.0f, 0.0f, kept, normal, 0.1f));
  EXPECT_FALSE(manager.TryAlignWallmark(hkvVec3(NAN, 0, 5), hkvVec3(0, 0, 1), 20.0f, 0.0f, kept, normal, 0.1f));
  EXPECT_TRUE(kept.isEqual(hkvVec3(7, 7, 7), 0));
  VParticleWallmarkPtr w = manager.CreateWallmark(nullptr, 2, pos, normal, 12.0f, 30.0f, VColorRef(255, 255, 255, 255), 1.0f, 1.0f, false);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(manager.GetParticleWallmarkCount(), 1);
  EXPECT_EQ(manager.CreateWallmark(nullptr, 2, pos, normal, NAN, 0.0f, VColorRef(), 1.0f, 1.0f, false), nullptr);
  // It lives and fades like a projected mark.
  for (int i = 0; i < 19; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
  // Life 1 plus fade 1 ends at 2 seconds. Summing 0.1 is inexact, so the checks stand at 1.9 and
  // 2.1, on either side of the end.
  EXPECT_EQ(manager.GetParticleWallmarkCount(), 1);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(manager.GetParticleWallmarkCount(), 0);
  EXPECT_TRUE(w->IsRemoved());
}
