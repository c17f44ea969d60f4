#include <gtest/gtest.h>

#include "Support/EngineScopes.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
struct MainCamera : ::testing::Test {
  void SetUp() override { Vision::Init(); }
  void TearDown() override {
    VisRenderContext_cl::SetMainRenderContext(nullptr);
    Vision::DeInit();
  }
};
}  // namespace

TEST_F(MainCamera, AFrozenTimerStandsStill) {
  const FrozenClockScope clock;  // however the test ends, the clock runs again
  Vision::RunFrame(0.5f);
  Vision::GetTimer()->SetFrozen(true);
  Vision::RunFrame(0.5f);
  EXPECT_EQ(Vision::GetTimer()->GetTimeDifference(), 0.0f);
  EXPECT_EQ(Vision::GetTimer()->GetTime(), 0.5f);
  EXPECT_EQ(Vision::FrameDriver.GetFrameCount(), 2u);  // frames still run
  Vision::GetTimer()->SetFrozen(false);
  Vision::RunFrame(0.25f);
  EXPECT_EQ(Vision::GetTimer()->GetTime(), 0.75f);
  Vision::GetTimer()->SetFrozen(true);
  Vision::DeInit();
  Vision::Init();  // a new start begins unfrozen
  EXPECT_FALSE(Vision::GetTimer()->IsFrozen());
}

TEST_F(MainCamera, TheMainCameraDrivesTheMainContext) {
  VisCamera_cl* cam = VisCamera_cl::GetMainCamera();
  EXPECT_EQ(cam, VisCamera_cl::GetMainCamera());
  VisRenderContextPtr context = new VisRenderContext_cl(true);
  VisRenderContext_cl::SetMainRenderContext(context);
  EXPECT_EQ(context->GetCamera(), nullptr);  // untouched until the camera is placed
  hkvMat3 r;
  r.setRotationMatrixZ(90.0f);
  cam->Set(r, hkvVec3(1, 2, 3));
  ASSERT_TRUE(context->GetCamera());
  EXPECT_EQ(context->GetCamera()->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_TRUE(context->GetCamera()->GetRotationMatrix().isEqual(r, 1e-6f));
  // A context made the main one later takes the placement at once.
  VisRenderContextPtr other = new VisRenderContext_cl(true);
  VisRenderContext_cl::SetMainRenderContext(other);
  EXPECT_EQ(other->GetCamera()->GetPosition(), hkvVec3(1, 2, 3));
  // Objects attach to it like to any parent, and leave it when they are disposed.
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 13));
  ASSERT_TRUE(e->AttachToParent(cam));
  cam->SetPosition(hkvVec3(5, 2, 3));
  EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(5, 2, 13), 1e-5f));
  const int children = cam->GetNumChildren();
  e->Remove();
  Vision::RunFrame(0.1f);
  EXPECT_EQ(cam->GetNumChildren(), children - 1);
}
