// Projected wall marks: their life, fade-out and removal by the wall-mark manager.
#include <gtest/gtest.h>

#include <cmath>

#include "EnginePlugin/VWallmarkManager.h"
#include "Vision/Vision.h"

namespace {
struct WallmarkTest : ::testing::Test {
  VWallmarkManager& manager = VWallmarkManager::GlobalManager();
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override {
    manager.RemoveAll();
    Vision::DeInit();
  }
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
  struct { float t; float alpha; bool listed; } steps[] = {{0.5f, 1.0f, true}, {1.0f, 1.0f, true}, {1.25f, 0.5f, true}, {1.5f, 0.0f, false}};
  float time = 0.0f;
  for (const auto& s : steps) {
    ASSERT_TRUE(Vision::RunFrame(s.t - time));
    time = s.t;
    EXPECT_NEAR(mark->GetFadeAlpha(), s.alpha, 1e-5f) << s.t;
    EXPECT_EQ(manager.GetProjectedWallmarkCount() == 1, s.listed) << s.t;
    EXPECT_EQ(mark->IsRemoved(), !s.listed) << s.t;
  }
}

TEST_F(WallmarkTest, WithoutLifeItStaysUntilTheWorldGoes) {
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
  EXPECT_EQ(manager.CreateProjectedWallmark(hkvVec3(), hkvVec3(), 1, 1, nullptr, 2, VColorRef(), 0, INFINITY, 0), nullptr);
  EXPECT_EQ(manager.GetProjectedWallmarkCount(), 0);
  VProjectedWallmarkPtr mark = Make(5.0f, 0.5f);
  EXPECT_TRUE(manager.RemoveProjectedWallmark(mark));
  EXPECT_FALSE(manager.RemoveProjectedWallmark(mark));
  EXPECT_TRUE(mark->IsRemoved());
}
