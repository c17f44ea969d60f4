// Rigid bodies from an init template (sphere, box, convex hull) and keyframed
// bodies that carry their owners by their velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"

namespace {
// Checks how rigid bodies take shape and motion from an init template, and how a keyframed body
// moves the entity that owns it. Each test starts the engine and shuts it down again, so no body
// carries over to the next. The shape test works on bodies without an owner and reads their state
// directly; the motion test attaches a body to an entity and runs frames to see the effect.
struct KeyframedBody : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
};
}  // namespace

TEST_F(KeyframedBody, ShapesFromATemplate) {
  vHavokRigidBody::InitTemplate templ;
  templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_KEYFRAMED;
  templ.m_iQualityType = vHavokRigidBody::KIT_QUALITY_BULLET;
  templ.m_fMass = 3.0f;
  vHavokRigidBody sphere;
  EXPECT_TRUE(sphere.InitSphereRb(12.0f, templ));
  EXPECT_EQ(sphere.GetShapeType(), vHavokRigidBody::ShapeType_SPHERE);
  EXPECT_EQ(sphere.GetMotionType(), vHavokRigidBody::MotionType_KEYFRAMED);
  EXPECT_EQ(sphere.GetQualityType(), 6);
  EXPECT_FLOAT_EQ(sphere.GetMass(), 3.0f);
  // A sphere reports its diameter as box size: 2 * 12 = 24.
  EXPECT_FLOAT_EQ(sphere.GetBoxSize().x, 24.0f);
  EXPECT_FALSE(sphere.InitSphereRb(NAN, templ));
  EXPECT_FALSE(sphere.InitSphereRb(-1.0f, templ));
  EXPECT_FLOAT_EQ(sphere.GetRadius(), 12.0f);  // unchanged

  templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_FIXED;
  vHavokRigidBody box;
  EXPECT_TRUE(box.InitBoxRb(hkvVec3(10, 20, 30), templ));
  EXPECT_EQ(box.GetMotionType(), vHavokRigidBody::MotionType_FIXED);

  templ.m_iMotionType = 1;
  const hkvVec3 points[] = {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}, {0, 0, 40}};
  vHavokRigidBody hull;
  EXPECT_TRUE(hull.InitConvexRb(points, 4, templ));
  EXPECT_EQ(hull.GetShapeType(), vHavokRigidBody::ShapeType_CONVEX);
  EXPECT_EQ(hull.GetMotionType(), vHavokRigidBody::MotionType_DYNAMIC);
  // The offset is the middle of the points' bounds, (10, 20, 40) / 2, not their average, which
  // would be (2.5, 5, 10).
  EXPECT_TRUE(hull.GetOffset().isEqual(hkvVec3(5, 10, 20), 1e-5f));
  // One coordinate that is not a number is enough to refuse the whole set.
  const hkvVec3 bad[] = {{0, 0, 0}, {NAN, 0, 0}};
  EXPECT_FALSE(hull.InitConvexRb(bad, 2, templ));
  EXPECT_FALSE(hull.InitConvexRb(nullptr, 0, templ));
}

TEST_F(KeyframedBody, AKeyframedBodyCarriesItsOwner) {
  VTestHandle<VisBaseEntity_cl> e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 100));
  VTestHandle<vHavokRigidBody> body = new vHavokRigidBody();
  vHavokRigidBody::InitTemplate templ;
  templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_KEYFRAMED;
  ASSERT_TRUE(body->InitSphereRb(5.0f, templ));
  ASSERT_TRUE(e->AddComponent(body));
  body->SetLinearVelocity(hkvVec3(50, 0, -10));
  body->SetLinearVelocity(hkvVec3(NAN, 0, 0));  // refused
  // Ten frames of 0.1 s make one second, so the owner moves by exactly the velocity: x 0 + 50, z
  // 100 - 10.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(e, body);
  EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(50, 0, 90), 1e-3f));
  // Other bodies stay where they are.
  body->SetMotionType(vHavokRigidBody::MotionType_DYNAMIC);
  // The test leaves the velocity set, so an unchanged position shows that the motion type decides.
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(e, body);
  EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(50, 0, 90), 1e-3f));
  // A removed owner's body leaves the world with it.
  e->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetRigidBodyCount(), 0);
}
