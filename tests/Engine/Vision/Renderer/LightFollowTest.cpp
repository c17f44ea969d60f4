// Lights as 3D objects: a light attached to an entity follows it; the world's unit
// scaling; the entity tag counter.
#include <gtest/gtest.h>

#include <cmath>

#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisWorld_cl.h"
#include "Vision/Vision.h"

namespace {
struct LightFollow : ::testing::Test {
  // A failed assertion here makes gtest skip the test body, so no test runs on an engine that did
  // not start.
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
};
}  // namespace

TEST_F(LightFollow, AnAttachedLightFollowsItsParent) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 0, 0));
  VSmartPtr<VisLightSource_cl> light = new VisLightSource_cl(VIS_LIGHT_POINT);
  light->SetRadius(5000.0f);
  light->SetColor(VColorRef(255, 190, 50, 255));
  // Placed on the entity before attaching, the light has no offset from its parent, so both should
  // share one position after the move.
  light->SetPosition(e->GetPosition());
  ASSERT_TRUE(light->AttachToParent(e));
  e->SetPosition(hkvVec3(110, 20, 0));
  // No frame has run since the entity moved: the light's position is already up to date.
  EXPECT_TRUE(light->GetPosition().isEqual(hkvVec3(110, 20, 0), 1e-4f));
  EXPECT_EQ(light->GetColor().g, 190);
  // The parent goes: the light stays where it was, without a parent.
  e->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(light->GetParent(), nullptr);
  EXPECT_TRUE(light->GetPosition().isEqual(hkvVec3(110, 20, 0), 1e-4f));
}

TEST_F(LightFollow, UnitScalingRefusesWhatIsNotAPositiveNumber) {
  EXPECT_FLOAT_EQ(VisWorld_cl::GetGlobalUnitScaling(), 1.0f);
  // NaN needs care in such a check, since it compares false with everything, and infinity is
  // greater than zero. After all four values the scaling must still be 1.
  for (float bad : {0.0f, -1.0f, NAN, INFINITY}) VisWorld_cl::SetGlobalUnitScaling(bad);
  EXPECT_FLOAT_EQ(VisWorld_cl::GetGlobalUnitScaling(), 1.0f);
  VisWorld_cl::SetGlobalUnitScaling(2.0f);
  EXPECT_FLOAT_EQ(VisWorld_cl::GetGlobalUnitScaling(), 2.0f);
  // The scaling is static and outlives the test, so it goes back to the 1.0 expected at the start.
  VisWorld_cl::SetGlobalUnitScaling(1.0f);
}

TEST_F(LightFollow, EachWalkTagsAnEntityOnce) {
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl::IncEntityTagCounter();
  EXPECT_FALSE(a->IsTagged());
  a->Tag();
  EXPECT_TRUE(a->IsTagged());
  // Raising the shared counter is enough to make the entity untagged again. A new walk needs no
  // pass over the entities to reset them.
  VisBaseEntity_cl::IncEntityTagCounter();
  EXPECT_FALSE(a->IsTagged());
}
