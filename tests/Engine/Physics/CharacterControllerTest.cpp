// The character controller: one step per frame that takes the owner's motion
// delta, climbs up to the step height, slides along walls, keeps to the slope
// limit, falls, lands and writes the owner's position.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"

namespace {
constexpr float DT = 1.0f / 30.0f;

struct Controller : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    // The ground: z 0 everywhere near the origin.
    P().AddStaticBox(hkvAlignedBBox(hkvVec3(-2000, -2000, -50), hkvVec3(2000, 2000, 0)), 1);
  }
  void TearDown() override { Vision::DeInit(); }
  vHavokPhysicsModule& P() { return *vHavokPhysicsModule::GetInstance(); }

  // A character of radius 10 and height 170 whose feet are at pos (its entity handed out in
  // a pointer or a handle).
  template <class Entity = VisBaseEntity_cl*>
  vHavokCharacterController* Character(const hkvVec3& pos, float maxSlope = 50.0f, Entity* out = nullptr) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos);
    auto* c = new vHavokCharacterController();
    c->SetCapsuleRadius(10.0f);
    c->SetCharacterBottom(hkvVec3(0, 0, 15));
    c->SetCharacterTop(hkvVec3(0, 0, 155));
    c->SetStepHeight(40.0f);
    c->SetMaxSlope(maxSlope);
    EXPECT_TRUE(e->AddComponent(c));
    if (out) *out = e;
    return c;
  }
  // Walks the character by (dx, dy) a frame for n frames.
  // Ends early when the host took the character away (its caller checks that).
  static void Walk(const VTestHandle<vHavokCharacterController>& c, float dx, float dy, int n) {
    for (int i = 0; i < n && c; ++i) {
      c->GetOwnerObject()->IncMotionDeltaUser(hkvVec3(dx, dy, 0));
      ASSERT_TRUE(Vision::RunFrame(DT));
    }
  }
  static const hkvVec3& Pos(vHavokCharacterController* c) { return c->GetOwnerObject()->GetPosition(); }
  // A ramp rising along +x from (x0, z0) to (x1, z1), 400 wide around y 0.
  void Ramp(float x0, float z0, float x1, float z1) {
    P().AddStaticTriangle(hkvVec3(x0, -200, z0), hkvVec3(x1, -200, z1), hkvVec3(x1, 200, z1), 1);
    P().AddStaticTriangle(hkvVec3(x0, -200, z0), hkvVec3(x1, 200, z1), hkvVec3(x0, 200, z0), 1);
  }
};
}  // namespace

TEST_F(Controller, TheControllerJoinsAndLeavesTheWorldWithItsOwner) {
  VisBaseEntity_cl* e = nullptr;
  vHavokCharacterController* c = Character(hkvVec3(), 50.0f, &e);
  EXPECT_EQ(P().GetCharacterControllerCount(), 1);
  EXPECT_EQ(P().GetCharacterController(0), c);
  EXPECT_TRUE(c->SetVariable("Jump_Height", "2.2"));
  EXPECT_FLOAT_EQ(c->GetJumpHeight(), 2.2f);
  EXPECT_FALSE(c->SetVariable("No_Such_Property", "1"));
  EXPECT_FALSE(c->SetVariable("Step_Height", "high"));
  VString text;
  EXPECT_TRUE(c->GetVariable("Step_Height", text));
  EXPECT_EQ(atof(text), 40.0);
  e->Remove();
  ASSERT_TRUE(Vision::RunFrame(DT));
  EXPECT_EQ(P().GetCharacterControllerCount(), 0);
  // By scene unload and shut-down too.
  Character(hkvVec3());
  Vision::UnloadScene();
  EXPECT_EQ(P().GetCharacterControllerCount(), 0);
  Character(hkvVec3());
  Vision::DeInit();
  ASSERT_TRUE(Vision::Init());
  EXPECT_EQ(P().GetCharacterControllerCount(), 0);
}

TEST_F(Controller, ACharacterStandsWalksAndKeepsItsFeetOnTheGround) {
  VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 0));
  EXPECT_FALSE(c->IsStanding());
  Walk(c, 0, 0, 1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->IsStanding());
  Walk(c, 10, 5, 10);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(Pos(c).isEqual(hkvVec3(100, 50, 0), 1e-3f));
  EXPECT_TRUE(c->GetOwnerObject()->GetMotionDelta().isZero());  // the step took the motion delta
  // A motion delta that is not a number moves nothing.
  c->GetOwnerObject()->SetMotionDeltaUser(hkvVec3(std::nanf(""), 0, 0));
  ASSERT_TRUE(Vision::RunFrame(DT));
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(Pos(c).isEqual(hkvVec3(100, 50, 0), 1e-3f));
}

TEST_F(Controller, StepsUpToTheStepHeightAreClimbedHigherOnesBlock) {
  struct Case {
    float height;
    bool climbed;
  } cases[] = {{10, true}, {40, true}, {41, false}, {80, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    const int step = P().AddStaticBox(hkvAlignedBBox(hkvVec3(100, -200, 0), hkvVec3(400, 200, k.height)), 1);
    VTestHandle<VisBaseEntity_cl> e = nullptr;
    VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 0), 50.0f, &e);
    Walk(c, 10, 0, 20);
    QV_SKIP_IF_TAKEN(c, e);
    if (k.climbed) {
      EXPECT_NEAR(Pos(c).x, 200, 1e-3f);
      EXPECT_NEAR(Pos(c).z, k.height, 1e-3f);
      EXPECT_TRUE(c->IsStanding());
    } else {
      // Stopped before the face (a face just above the step height is met by the
      // capsule's rounded bottom a little nearer).
      EXPECT_GT(Pos(c).x, 85.0f);
      EXPECT_LT(Pos(c).x, 100.0f);
      EXPECT_NEAR(Pos(c).z, 0, 1e-3f);
    }
    e->Remove();
    ASSERT_TRUE(Vision::RunFrame(DT));
    P().RemoveStaticShape(step);
  }
}

TEST_F(Controller, AWallStopsTheCharacterAndItSlidesAlongIt) {
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(100, -500, 0), hkvVec3(150, 500, 300)), 1);
  VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 0));
  Walk(c, 10, 10, 20);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(Pos(c).x, 90, 0.5f);
  EXPECT_NEAR(Pos(c).y, 200, 1e-3f);  // the part along the wall went on
  EXPECT_NEAR(Pos(c).z, 0, 1e-3f);
}

TEST_F(Controller, OffALedgeTheCharacterFallsAndLands) {
  // A platform 200 high; down a 30 step the feet simply follow the ground.
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(-200, -200, 0), hkvVec3(100, 200, 200)), 1);
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(100, -200, 0), hkvVec3(300, 200, 30)), 1);
  VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 200));
  Walk(c, 0, 0, 1);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_TRUE(c->IsStanding());
  int fallingFrames = 0;
  float lowest = 1e9f;
  for (int i = 0; i < 60; ++i) {
    Walk(c, 5, 0, 1);
    QV_SKIP_IF_TAKEN(c);
    lowest = std::fmin(lowest, Pos(c).z);
    if (!c->IsStanding()) ++fallingFrames;
    else if (fallingFrames > 0) break;
  }
  EXPECT_TRUE(c->IsStanding());
  EXPECT_NEAR(Pos(c).z, 30, 1e-3f);
  EXPECT_GE(lowest, 30.0f);  // it lands on the step, it does not sink into it
  // 170 units at 981 units/s²: about 0.59 s, 18 frames.
  EXPECT_GE(fallingFrames, 15);
  EXPECT_LE(fallingFrames, 20);
  EXPECT_FLOAT_EQ(c->GetVerticalVelocity(), 0.0f);
  // Down the step of 30: no fall.
  Walk(c, 10, 0, 20);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(Pos(c).z, 0, 1e-3f);
  EXPECT_TRUE(c->IsStanding());
}

TEST_F(Controller, TheSlopeLimitDecidesWhichRampsAreClimbed) {
  struct Case {
    float rise;      // over 200 along x
    float maxSlope;  // of the character
    bool climbed;
  } cases[] = {{100, 50, true},    // 26.6 degrees
               {240, 50, false},   // 50.2 degrees
               {240, 90, true},
               {400, 60, false},   // 63.4 degrees
               {400, 90, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rise << " " << k.maxSlope);
    Ramp(100, 0, 300, k.rise);
    VTestHandle<VisBaseEntity_cl> e = nullptr;
    VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 0), k.maxSlope, &e);
    Walk(c, 5, 0, 30);  // to x 150 when nothing stops it
    QV_SKIP_IF_TAKEN(c, e);
    if (k.climbed) {
      EXPECT_NEAR(Pos(c).x, 150, 1e-3f);
      EXPECT_NEAR(Pos(c).z, k.rise * 0.25f, 0.01f);
    } else {
      EXPECT_LT(Pos(c).x, 110.0f);
      EXPECT_LT(Pos(c).z, 1.0f);
    }
    e->Remove();
    ASSERT_TRUE(Vision::RunFrame(DT));
    P().RemoveAllStaticShapes();
    P().AddStaticBox(hkvAlignedBBox(hkvVec3(-2000, -2000, -50), hkvVec3(2000, 2000, 0)), 1);
  }
}

TEST_F(Controller, FlyingMovesEveryWayWithoutFalling) {
  VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 0));
  c->SetFlyState(true);
  for (int i = 0; i < 10; ++i) {
    c->GetOwnerObject()->IncMotionDeltaUser(hkvVec3(0, 0, 10));
    ASSERT_TRUE(Vision::RunFrame(DT));
    QV_SKIP_IF_TAKEN(c);
  }
  EXPECT_NEAR(Pos(c).z, 100, 1e-3f);
  EXPECT_FALSE(c->IsStanding());
  Walk(c, 0, 0, 5);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(Pos(c).z, 100, 1e-3f);
  c->SetFlyState(false);
  Walk(c, 0, 0, 30);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(Pos(c).z, 0, 1e-3f);
  EXPECT_TRUE(c->IsStanding());
}

TEST_F(Controller, CharactersBlockEachOtherUnlessTheirLayersPassThrough) {
  VTestHandle<vHavokCharacterController> a = Character(hkvVec3(0, 0, 0));
  VTestHandle<vHavokCharacterController> b = Character(hkvVec3(100, 0, 0));
  a->SetCollisionInfo(18, 0, 1, 1);
  b->SetCollisionInfo(20, 0, 1, 1);
  Walk(a, 10, 0, 20);
  QV_SKIP_IF_TAKEN(a, b);
  EXPECT_NEAR(Pos(a).x, 80, 0.5f);
  EXPECT_LE(Pos(a).x, 80.0f);
  P().EnableCollisionBetween(18, 20, false);
  Walk(a, 10, 0, 20);
  QV_SKIP_IF_TAKEN(a, b);
  EXPECT_GT(Pos(a).x, 200.0f);
  // The same system group with sub-systems that do not collide pass through each other too.
  P().EnableCollisionBetween(18, 20, true);
  a->SetPosition(hkvVec3(0, 0, 0));
  a->SetCollisionInfo(18, 5, 1, 1);
  b->SetCollisionInfo(20, 5, 1, 1);
  Walk(a, 10, 0, 20);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_NEAR(Pos(a).x, 200.0f, 1e-3f);
}

TEST_F(Controller, KeyframedAndFixedBodiesAreGroundToo) {
  VTestHandle<VisBaseEntity_cl> lift = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 50));
  VTestHandle<vHavokRigidBody> body = new vHavokRigidBody();
  body->InitBoxRb(hkvVec3(200, 200, 100));
  body->SetMotionType(vHavokRigidBody::MotionType_KEYFRAMED);
  lift->AddComponent(body);  // top at z 100
  VTestHandle<vHavokCharacterController> c = Character(hkvVec3(0, 0, 150));
  Walk(c, 0, 0, 30);
  QV_SKIP_IF_TAKEN(c, body);
  EXPECT_NEAR(Pos(c).z, 100, 1e-3f);
  body->SetActive(false);
  Walk(c, 0, 0, 30);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(Pos(c).z, 0, 1e-3f);
}

// A step asked for from inside a step (an owner's move runs one) leaves the outer step under
// way: a controller taken off after it leaves a hole that the outer step passes over, and the
// controllers after it are stepped at their turn, as in a step of its own.
TEST_F(Controller, AStepInsideAStepLeavesTheOuterStepUnderWay) {
  VisBaseEntity_cl* first = nullptr;
  const VSmartPtr<vHavokCharacterController> taken = Character(hkvVec3(0, 0, 0), 50.0f, &first);  // lives on when taken off
  VTestHandle<vHavokCharacterController> second = Character(hkvVec3(500, 0, 0));
  const VTestHandle<VisBaseEntity_cl> owner = first;
  ASSERT_TRUE(Vision::RunFrame(DT));  // both stand
  QV_SKIP_IF_TAKEN(owner, second);
  ASSERT_EQ(P().GetCharacterController(0), taken.GetPtr());
  // Hears the first character's move: a step inside this one (the second character moves),
  // then the second character's motion for the outer step, and the first controller taken off.
  struct StepsInside : IVObjectComponent {
    VTestHandle<vHavokCharacterController> m_Second;
    vHavokCharacterController* m_pTaken = nullptr;
    int m_iHeard = 0;
    void OnOwnerTransformChanged() override {
      if (m_iHeard++ > 0) return;
      vHavokPhysicsModule::GetInstance()->OnRunPhysics(DT);
      if (!m_Second) return;
      m_Second->GetOwnerObject()->IncMotionDeltaUser(hkvVec3(0, 10, 0));
      if (VisTypedEngineObject_cl* owner = GetOwner()) owner->RemoveComponent(m_pTaken);  // unless the host took this one off
    }
  };
  const VSmartPtr<StepsInside> inside = new StepsInside;
  inside->m_Second = second.Get();
  inside->m_pTaken = taken;
  ASSERT_TRUE(owner->AddComponent(inside));
  owner->IncMotionDeltaUser(hkvVec3(10, 0, 0));
  second->GetOwnerObject()->IncMotionDeltaUser(hkvVec3(10, 0, 0));
  ASSERT_TRUE(Vision::RunFrame(DT));
  QV_SKIP_IF_TAKEN(owner, second);
  EXPECT_EQ(taken->GetOwner(), nullptr);
  EXPECT_EQ(P().GetCharacterControllerCount(), 1);
  // Moved in the inner step, then in the outer one.
  EXPECT_TRUE(Pos(second).isEqual(hkvVec3(510, 10, 0), 1e-3f)) << Pos(second).x << " " << Pos(second).y;
}
