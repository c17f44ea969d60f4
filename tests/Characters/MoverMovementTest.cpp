// The character's movement: capsule set-up, walking through the world with its
// controller, collision switching, extra moves, ground and landing tests, the
// flying test, facing and the head turn, and the attack slots around it.
#include <cmath>
#include <functional>

#include "Characters/CheckGroundRaycastFirstResult.h"
#include "MoverAllOverrides.h"
#include "MoverTestSupport.h"
#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Vision/Animation/VTransitionStateMachine.h"

namespace {
constexpr float DT = 1.0f / 30.0f;

// A character that overrides everything and lets the test turn its head.
class MovingMover : public AllOverridesMover {
 public:
  using CMover::m_fHeadAngle;
  using CMover::m_iHeadBone;
  using CMover::m_iLookAxis;
  using CMover::PopWrongPosInfo;
  void InitFunction() override {
    if (const char* t = GetEntityProperty("ObjectType")) SetType((unsigned char)atoi(t));
    CMover::InitFunction();
  }
  void ThinkFunction() override {
    AllOverridesMover::ThinkFunction();
    if (onThink) onThink();
  }
  std::function<void()> onThink;
  V_DECLARE_DYNCREATE(MovingMover)
};

struct Movement : MoverFixture {
  void SetUp() override {
    MoverFixture::SetUp();
    physics = vHavokPhysicsModule::GetInstance();
    ASSERT_NE(physics, nullptr);
  }
  MovingMover* Make(int type, const hkvVec3& pos = hkvVec3()) {
    std::string props = "ObjectType=" + std::to_string(type);
    auto* m = static_cast<MovingMover*>(Vision::Game.CreateEntity("MovingMover", pos, nullptr, props.c_str()));
    EXPECT_NE(m, nullptr);
    return m;
  }
  void Ground() { physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-3000, -3000, -50), hkvVec3(3000, 3000, 0)), 1); }
  // Ends early when the host took the character away (its caller checks that).
  static void Walk(const VTestHandle<CMover>& m, float dx, float dy, int frames) {
    for (int i = 0; i < frames && m; ++i) {
      m->IncMotionDeltaUser(hkvVec3(dx, dy, 0));
      ASSERT_TRUE(Vision::RunFrame(DT));
    }
  }
  vHavokPhysicsModule* physics = nullptr;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(MovingMover, AllOverridesMover, &Vision::GetEngineModule())

// ---------------------------------------------------------------- capsule

TEST_F(Movement, TheCapsuleIsBuiltFromRadiusHeightAndScale) {
  struct Case {
    int type;
    float radius, height, scale;
    float capsuleRadius, top, bottom, maxSlope, strength;
  } cases[] = {
      {2, 10, 170, 1, 10, 155, 15, 90, 1000},  // strength: the controller's own default
      {2, 30, 50, 1, 30, 36, 35, 90, 1000},    // the radius exceeds height - 2 radius: t = radius + 1
      {1, 10, 170, 2, 5, 80, 10, 50, 0},
      {2, 0.5f, 100, 1, 1, 103, 6, 90, 1000},  // a radius below 1 counts as 1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.radius << " " << k.height << " " << k.scale);
    MovingMover* m = Make(k.type);
    m->SetupPhysicsAndBound(k.radius, k.height, k.scale);
    vHavokCharacterController* c = m->GetPhysicsControl();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(m->IsPhysicsControl());
    EXPECT_FLOAT_EQ(c->GetCapsuleRadius(), k.capsuleRadius);
    EXPECT_FLOAT_EQ(c->GetCharacterTop().z, k.top);
    EXPECT_FLOAT_EQ(c->GetCharacterBottom().z, k.bottom);
    EXPECT_FLOAT_EQ(c->GetMaxSlope(), k.maxSlope);
    EXPECT_FLOAT_EQ(c->GetCharacterStrength(), k.strength);
    EXPECT_FLOAT_EQ(c->GetStepHeight(), 40.0f);
    EXPECT_FLOAT_EQ(c->GetStaticFriction(), 0.2f);
    EXPECT_FLOAT_EQ(c->GetDynamicFriction(), 0.8f);
    EXPECT_FLOAT_EQ(c->GetGravityScale(), 1.0f);
    EXPECT_FLOAT_EQ(c->GetJumpHeight(), 2.2f);
    EXPECT_FLOAT_EQ(m->GetHitCylinderRadius(), m->GetHavokCapsuleRadius());
    EXPECT_FLOAT_EQ(m->GetHitCylinderHeight(), k.height);
    EXPECT_FLOAT_EQ(m->GetHavokCapsuleRadius(), k.capsuleRadius * k.scale);
  }
}

TEST_F(Movement, ANegativeRadiusTakesTheCapsuleFromTheBoundingBox) {
  MovingMover* monster = Make(2);
  monster->SetMesh("Boxy.model");
  monster->SetupPhysicsAndBound(-1, 0, 1);
  QV_SKIP_IF_GONE(!monster->GetPhysicsControl());
  ASSERT_NE(monster->GetPhysicsControl(), nullptr);
  EXPECT_FLOAT_EQ(monster->GetHavokCapsuleRadius(), 28.0f);
  EXPECT_FLOAT_EQ(monster->GetHavokCapsuleHeight(), 180.0f);
  QV_SKIP_IF_GONE(!monster->GetPhysicsControl());
  EXPECT_FLOAT_EQ(monster->GetPhysicsControl()->GetCharacterTop().z, 157.0f);
  EXPECT_FLOAT_EQ(monster->GetPhysicsControl()->GetCharacterBottom().z, 33.0f);
  // A second set-up replaces the controller.
  monster->SetupPhysicsAndBound(10, 170, 1);
  EXPECT_EQ(monster->GetComponentCount() - (monster->GetStateMachine() ? 1 : 0), 1);
  EXPECT_EQ(physics->GetCharacterControllerCount(), 1);
}

TEST_F(Movement, BadValuesKeepTheCapsuleAndAreLogged) {
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    float radius, height, scale;
  } cases[] = {{10, 170, 0}, {10, 170, -1}, {nan, 170, 1}, {10, inf, 1}, {10, 170, nan}, {-1, 170, 1}};
  MovingMover* m = Make(2);  // no model: a negative radius has no box to go by
  m->SetupPhysicsAndBound(20, 100, 1);
  // Held weakly: the host may take the character's components off at a call out.
  const VTestHandle<vHavokCharacterController> before = m->GetPhysicsControl();
  QV_SKIP_IF_GONE(!before);  // removed by the host at a call out, it is on its way out and takes no controller
  for (const Case& k : cases) {
    ClearLog();
    m->SetupPhysicsAndBound(k.radius, k.height, k.scale);
    QV_SKIP_IF_TAKEN(before);
    EXPECT_EQ(m->GetPhysicsControl(), before.Get());
    EXPECT_FLOAT_EQ(m->GetHavokCapsuleRadius(), 20.0f);
    EXPECT_FLOAT_EQ(before->GetCapsuleRadius(), 20.0f);
    EXPECT_TRUE(LogContains("SetupPhysicsAndBound>>"));
  }
  // A player's box comes from its equipment: without parts it is empty, and a
  // capsule of no width is refused too.
  MovingMover* player = Make(1);
  player->SetupPhysicsAndBound(20, 100, 1);
  ClearLog();
  player->SetupPhysicsAndBound(-1, 170, 1);
  QV_SKIP_IF_GONE(!player->GetPhysicsControl());
  EXPECT_FLOAT_EQ(player->GetHavokCapsuleRadius(), 20.0f);
  EXPECT_FLOAT_EQ(player->GetPhysicsControl()->GetCapsuleRadius(), 20.0f);
  EXPECT_TRUE(LogContains("SetupPhysicsAndBound>> No bounding box"));
}

// ---------------------------------------------------------------- walking

TEST_F(Movement, ThePlayerClimbsTheStepIsStoppedAboveItAndFallsOffALedge) {
  Ground();
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(200, -300, 0), hkvVec3(400, 300, 40)), 1);    // a step of the step height
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(400, -300, 0), hkvVec3(600, 300, 90)), 1);    // 50 higher: a wall
  VTestHandle<MovingMover> m = Make(1);
  m->SetupPhysicsAndBound(10, 170, 1);
  m->SetCollisionEnable(1);
  Walk(m, 10, 0, 45);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_NEAR(m->GetPosition().z, 40, 1e-3f);
  EXPECT_GT(m->GetPosition().x, 385.0f);
  EXPECT_LT(m->GetPosition().x, 400.0f);
  EXPECT_TRUE(m->IsPhysicsControlStanding());
  // Back off the step's side: 40 down is walked, not fallen.
  Walk(m, 0, 10, 35);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_NEAR(m->GetPosition().z, 0, 1e-3f);
}

TEST_F(Movement, TheSlopeLimitGoesByTheCharacterType) {
  Ground();
  // A ramp of 60 degrees rising along +x from x 100.
  const float rise = 200.0f * std::tan(hkvMath::Deg2Rad(60.0f));
  physics->AddStaticTriangle(hkvVec3(100, -100, 0), hkvVec3(300, -100, rise), hkvVec3(300, 100, rise), 1);
  physics->AddStaticTriangle(hkvVec3(100, -100, 0), hkvVec3(300, 100, rise), hkvVec3(100, 100, 0), 1);
  VTestHandle<MovingMover> player = Make(1, hkvVec3(0, -50, 0));
  VTestHandle<MovingMover> monster = Make(2, hkvVec3(0, 50, 0));
  player->SetupPhysicsAndBound(10, 170, 1);
  monster->SetupPhysicsAndBound(10, 170, 1);
  for (int i = 0; i < 30; ++i) {
    player->IncMotionDeltaUser(hkvVec3(5, 0, 0));
    monster->IncMotionDeltaUser(hkvVec3(5, 0, 0));
    ASSERT_TRUE(Vision::RunFrame(DT));
    QV_SKIP_IF_TAKEN(player, monster);
  }
  EXPECT_LT(player->GetPosition().x, 110.0f);
  EXPECT_LT(player->GetPosition().z, 1.0f);
  EXPECT_NEAR(monster->GetPosition().x, 150.0f, 1e-3f);
  EXPECT_NEAR(monster->GetPosition().z, rise / 4.0f, 0.05f);
}

// ---------------------------------------------------------------- collision switching

TEST_F(Movement, CollisionSwitchesByTypeAndLayer) {
  struct Case {
    int type;
    unsigned char layer;
    int myPlayer;
    int enable;
    int expectedLayer;  // -1: unchanged
  } cases[] = {
      {1, 20, 0, 0, 18}, {2, 20, 0, 0, 20}, {2, 25, 0, 1, 25}, {1, 15, 0, 0, -1},  // layer 15 is kept for others
      {1, 15, 1, 0, 18},                                                           // but not for the own player
      {2, 15, 0, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " " << (int)k.layer << " " << k.myPlayer << " " << k.enable);
    MovingMover* m = Make(k.type);
    m->m_Answers["IsMyPlayer"] = k.myPlayer;
    m->SetupPhysicsAndBound(10, 170, 1);
    QV_SKIP_IF_GONE(!m->GetPhysicsControl());  // removed by the host at a call out, it is on its way out and takes no controller
    m->SetCollisionLayer(k.layer, 3);
    QV_SKIP_IF_GONE(!m->GetPhysicsControl());
    const uint32_t before = m->GetPhysicsControl()->GetCollisionFilterInfo();
    m->SetCollisionEnable(k.enable);
    QV_SKIP_IF_GONE(!m->GetPhysicsControl());
    const uint32_t now = m->GetPhysicsControl()->GetCollisionFilterInfo();
    if (k.expectedLayer < 0) {
      EXPECT_EQ(now, before);
    } else {
      EXPECT_EQ(now, vHavokPhysicsModule::CalcFilterInfo(k.expectedLayer, 3, 1, 1));
      EXPECT_EQ(m->GetCollisionEnableState(), k.enable ? 1 : 0);
    }
  }
}

TEST_F(Movement, TheOwnPlayerRetriesUntilNothingStandsInTheWayAndAHoldKeepsCollisionOff) {
  VTestHandle<MovingMover> m = Make(1);
  m->SetupPhysicsAndBound(10, 170, 1);
  m->m_Answers["IsMyPlayer"] = 1;
  m->m_Answers["CheckCollisionEnable"] = 2.0;
  m->SetCollisionEnable(0);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  const uint32_t off = m->GetPhysicsControl()->GetCollisionFilterInfo();
  m->SetCollisionEnable(1);
  EXPECT_FLOAT_EQ(m->GetCollisionRetryTimer(), 0.05f);
  EXPECT_FLOAT_EQ(m->GetCollisionRetryValue(), 2.0f);
  EXPECT_EQ(m->GetCollisionEnableState(), 1);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  EXPECT_EQ(m->GetPhysicsControl()->GetCollisionFilterInfo(), off);
  // Every 0.05 s it asks again (frames of 0.02 s: at the third frame, then every third).
  m->m_Calls.clear();
  Frames(9, 0.02f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->CountOf("CheckCollisionEnable"), 3);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  EXPECT_EQ(m->GetPhysicsControl()->GetCollisionFilterInfo(), off);
  m->m_Answers["CheckCollisionEnable"] = 0.0;
  Frames(3, 0.02f);
  QV_SKIP_IF_TAKEN(m);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  EXPECT_EQ(m->GetPhysicsControl()->GetCollisionFilterInfo(), vHavokPhysicsModule::CalcFilterInfo(20, 0, 1, 1));
  EXPECT_FLOAT_EQ(m->GetCollisionRetryTimer(), 0.0f);
  // The host's hold: enabling changes nothing.
  m->SetCollisionEnable(0);
  m->SetCollisionHold(1);
  m->SetCollisionEnable(1);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  EXPECT_EQ(m->GetPhysicsControl()->GetCollisionFilterInfo(), off);
  EXPECT_EQ(m->GetCollisionEnableState(), 0);
  m->SetCollisionHold(0);
  m->SetCollisionEnable(1);
  EXPECT_EQ(m->GetCollisionEnableState(), 1);
  // Without controller the state still changes.
  VTestHandle<MovingMover> bare = Make(2);
  bare->SetCollisionEnable(1);
  EXPECT_EQ(bare->GetCollisionEnableState(), 1);
}

TEST_F(Movement, TheFixedMotionDeltaReachesTheControllerByType) {
  MovingMover* player = Make(1);
  MovingMover* monster = Make(2);
  player->SetupPhysicsAndBound(10, 170, 1);
  monster->SetupPhysicsAndBound(10, 170, 1);
  player->SetFixedMotionDelta(1);
  monster->SetFixedMotionDelta(1);
  QV_SKIP_IF_GONE(!player->GetPhysicsControl() || !monster->GetPhysicsControl());  // removed by the host at a call out, it is on its way out and takes no controller
  EXPECT_EQ(player->GetPhysicsControl()->GetFixedMotionDelta(), 1);
  QV_SKIP_IF_GONE(!monster->GetPhysicsControl());
  EXPECT_EQ(monster->GetPhysicsControl()->GetFixedMotionDelta(), 2);
  monster->GetPhysicsControl()->SetFixedMotionDelta(7);
  monster->SetFixedMotionDelta(1);  // unchanged value: nothing
  QV_SKIP_IF_GONE(!monster->GetPhysicsControl());
  EXPECT_EQ(monster->GetPhysicsControl()->GetFixedMotionDelta(), 7);
  monster->SetFixedMotionDelta(0);
  QV_SKIP_IF_GONE(!monster->GetPhysicsControl());
  EXPECT_EQ(monster->GetPhysicsControl()->GetFixedMotionDelta(), 0);
  EXPECT_EQ(monster->GetFixedMotionDelta(), 0);
}

// ---------------------------------------------------------------- extra moves

TEST_F(Movement, AnExtraMoveCarriesTheCharacterToItsTargetInItsTime) {
  Ground();
  VTestHandle<MovingMover> m = Make(2);
  m->SetupPhysicsAndBound(10, 170, 1);
  m->SetExtraMoving(300, 0, 0.5f, 3);
  EXPECT_EQ(m->IsExtraMoving(), 1);
  EXPECT_FLOAT_EQ(m->GetExtraMoveTimeLeft(), 0.7f);
  EXPECT_EQ(m->GetExtraMoveFlag(), 3);
  EXPECT_EQ(m->GetFixedMotionDelta(), 1);
  // Each frame covers its share (frame time / duration) of the way that is left.
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m);
  m->ProcessExtraMoving();
  EXPECT_TRUE(m->GetMotionDeltaUser().isEqual(hkvVec3(20, 0, 0), 1e-3f));
  ASSERT_TRUE(Vision::RunFrame(DT));
  QV_SKIP_IF_TAKEN(m);
  EXPECT_NEAR(m->GetPosition().x, 20, 1e-3f);
  int frames = 1;
  float last = m->GetPosition().x;
  while (m->IsExtraMoving() && frames < 60) {
    m->ProcessExtraMoving();
    ASSERT_TRUE(Vision::RunFrame(DT));
    QV_SKIP_IF_TAKEN(m);
    ++frames;
    EXPECT_GE(m->GetPosition().x, last);
    last = m->GetPosition().x;
  }
  // It ends when its time (the duration and 0.2 s) is out.
  EXPECT_EQ(m->IsExtraMoving(), 0);
  EXPECT_GE(frames, 21);
  EXPECT_LE(frames, 23);
  EXPECT_GT(m->GetPosition().x, 200.0f);
  EXPECT_LE(m->GetPosition().x, 300.0f);  // never past the target
  EXPECT_GE(m->CountOf("SetDamageMove"), 1);
  EXPECT_EQ(m->GetDamageMove(), 0);
  EXPECT_GT(m->GetExtraMovingEndPos().x, 100.0f);
}

TEST_F(Movement, ExtraMovesAddReleaseAndEnd) {
  MovingMover* m = Make(2, hkvVec3(100, 100, 0));
  // Near the target: it ends at once and the damage move is cleared.
  m->SetDamageMove(5);
  m->SetExtraMoving(102, 100, 1.0f, 0);
  m->ProcessExtraMoving();
  EXPECT_EQ(m->IsExtraMoving(), 0);
  EXPECT_EQ(m->GetDamageMove(), 0);
  // Added to nothing: from the position; added to a move: to its target, with the longer duration.
  m->AddExtraMoving(10, 20, 0.3f);
  EXPECT_FLOAT_EQ(m->GetExtraMoveTargetX(), 110);
  EXPECT_FLOAT_EQ(m->GetExtraMoveTargetY(), 120);
  m->AddExtraMoving(5, 5, 0.1f);
  EXPECT_FLOAT_EQ(m->GetExtraMoveTargetX(), 115);
  EXPECT_FLOAT_EQ(m->GetExtraMoveDuration(), 0.3f);
  EXPECT_FLOAT_EQ(m->GetExtraMoveTimeLeft(), 0.5f);
  // A release with the duration 0.1 hands the rest of the way to the motion delta.
  m->ClearExtraMoving();
  m->SetExtraMoving(160, 100, 0.1f, 0);
  m->SetMotionDeltaUser(hkvVec3(20, 0, 0));
  m->ReleaseExtraMoving();
  EXPECT_TRUE(m->GetMotionDeltaUser().isEqual(hkvVec3(60, 0, 0), 1e-4f));
  EXPECT_EQ(m->IsExtraMoving(), 0);
  // Its time out, a motion delta left: fixed; none left and no status: free.
  m->SetExtraMoving(500, 100, -1.0f, 0);  // no time left
  m->SetFixedMotionDelta(0);
  m->ProcessExtraMoving();
  EXPECT_EQ(m->IsExtraMoving(), 0);
  EXPECT_EQ(m->GetFixedMotionDelta(), 1);
  m->ResetMotionDelta();
  m->SetExtraMoving(500, 100, -1.0f, 0);
  m->ProcessExtraMoving();
  EXPECT_EQ(m->GetFixedMotionDelta(), 0);
  m->SetStatus(0x400);
  m->SetExtraMoving(500, 100, -1.0f, 0);
  m->SetFixedMotionDelta(1);
  m->ProcessExtraMoving();
  EXPECT_EQ(m->GetFixedMotionDelta(), 1);
}

TEST_F(Movement, AMonsterFarFromItsExtraMoveTargetKeepsItsWrongPosition) {
  VTestHandle<MovingMover> m = Make(2, hkvVec3(5, 0, 0));
  hkvVec3 out;
  EXPECT_FALSE(m->PopWrongPosInfo(out));
  Frames(3, DT);  // more than 60 ticks of the timer since the start
  QV_SKIP_IF_TAKEN(m);
  m->SetExtraMoving(300, 0, -1.0f, 0);
  m->ProcessExtraMoving();  // its time is out: synchronised, 295 away
  ASSERT_TRUE(m->PopWrongPosInfo(out));
  EXPECT_TRUE(out.isEqual(hkvVec3(5, 0, 0), 0.0f));
  EXPECT_FALSE(m->PopWrongPosInfo(out));
  // Not again within 60 ticks of the pop.
  m->SetPosition(hkvVec3(10, 0, 0));
  m->SetExtraMoving(300, 0, -1.0f, 0);
  m->ProcessExtraMoving();
  EXPECT_FALSE(m->PopWrongPosInfo(out));
  Frames(3, DT);
  QV_SKIP_IF_TAKEN(m);
  m->SetExtraMoving(300, 0, -1.0f, 0);
  m->ProcessExtraMoving();
  ASSERT_TRUE(m->PopWrongPosInfo(out));
  EXPECT_TRUE(out.isEqual(hkvVec3(10, 0, 0), 0.0f));
  // A player is never synchronised.
  VTestHandle<MovingMover> p = Make(1);
  Frames(3, DT);
  QV_SKIP_IF_TAKEN(m, p);
  p->SetExtraMoving(900, 0, -1.0f, 0);
  p->ProcessExtraMoving();
  EXPECT_FALSE(p->PopWrongPosInfo(out));
}

// ---------------------------------------------------------------- the host's move positions

TEST_F(Movement, MovePositionsStopAndTick) {
  MovingMover* m = Make(1, hkvVec3(50, 60, 0));
  m->SetMovePosition(10, 20);
  EXPECT_FLOAT_EQ(m->GetMovePos().x, 10);
  EXPECT_FLOAT_EQ(m->GetPendingMovePos().y, 20);
  EXPECT_FLOAT_EQ(m->GetMoveOffset().x, 40);
  EXPECT_FLOAT_EQ(m->GetMoveOffset().y, 40);
  EXPECT_EQ(m->CheckMoveTick(0), 1);  // a move position
  m->MoveingClientStop();
  EXPECT_FLOAT_EQ(m->GetMovePos().x, 0);
  EXPECT_FLOAT_EQ(m->GetPendingMovePos().x, 10);
  // The pending position becomes the move position while the motion class is 1..6.
  m->SetMotionClass(7);
  EXPECT_EQ(m->CheckMoveTick(0), 0);
  m->SetMotionClass(3);
  EXPECT_EQ(m->CheckMoveTick(0), 1);
  EXPECT_FLOAT_EQ(m->GetMovePos().x, 10);
  EXPECT_FLOAT_EQ(m->GetPendingMovePos().x, 0);
  m->SetStatus(0x4);
  EXPECT_EQ(m->CheckMoveTick(0), 0);
  m->ClearStatus(0x4);
  m->GetPathList().push_back({1, 2});
  m->SceneChanged();  // clears every move value
  EXPECT_FLOAT_EQ(m->GetMovePos().x, 0);
  EXPECT_FLOAT_EQ(m->GetMoveOffset().x, 0);
  EXPECT_TRUE(m->GetPathList().empty());
  EXPECT_EQ(m->CheckMoveTick(0), 0);
  CMover::m_vMyPlayerPos.setZero();
}

// ---------------------------------------------------------------- ground

TEST_F(Movement, TheGroundHeightComesFromATraceLine) {
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-100, -100, -10), hkvVec3(100, 100, 20)), 1);
  MovingMover* m = Make(2, hkvVec3(0, 0, 50));
  m->SetupPhysicsAndBound(10, 170, 1);
  hkvVec3 p(0, 0, 50);
  EXPECT_TRUE(CMover::GetHeight(p, 100, m, 0));  // the character itself is passed over
  EXPECT_FLOAT_EQ(p.z, 20);
  hkvVec3 q(0, 0, 50);
  EXPECT_FALSE(CMover::GetHeight(q, 20, m, 0));  // the ground is out of reach
  EXPECT_FLOAT_EQ(q.z, 50);
  hkvVec3 r(0, 0, 50);
  EXPECT_TRUE(CMover::GetHeight(r, 300, nullptr, 0));
  EXPECT_FLOAT_EQ(r.z, 50 + 155 + 10);  // its own capsule's top
  hkvVec3 s(0, 0, 10);  // from above: a start above the ground
  EXPECT_TRUE(CMover::GetHeight(s, 30, m, 40));
  EXPECT_FLOAT_EQ(s.z, 20);
}

TEST_F(Movement, LandingGoesByTheKindOfWhatTheRayHits) {
  MovingMover* m = Make(2, hkvVec3(0, 0, 500));
  auto land = [&](hkvVec3 p, float& z) {
    m->m_Calls.clear();
    const bool ok = m->CheckLandZPos(p, 1000, 0);
    z = p.z;
    return ok;
  };
  float z = 0;
  // Nothing: failure and the object flag 0x20000.
  EXPECT_FALSE(land(hkvVec3(0, 0, 0), z));
  EXPECT_TRUE(m->IsObjectFlagSet(0x20000));
  // Static geometry of layers 15 and 18 is passed over; other static geometry lands with ground state 1.
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-10, -10, 90), hkvVec3(10, 10, 100)), vHavokPhysicsModule::CalcFilterInfo(15, 0, 0, 0));
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-10, -10, 70), hkvVec3(10, 10, 80)), vHavokPhysicsModule::CalcFilterInfo(18, 0, 0, 0));
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-10, -10, 50), hkvVec3(10, 10, 60)), vHavokPhysicsModule::CalcFilterInfo(3, 0, 0, 0));
  m->OnChangeGroundState(0);
  EXPECT_TRUE(land(hkvVec3(0, 0, 0), z));
  EXPECT_FLOAT_EQ(z, 60);
  EXPECT_EQ(m->IsOnGround(), 1);
  EXPECT_FALSE(m->IsObjectFlagSet(0x20000));
  // Terrain lands without a ground-state call.
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(90, -10, 0), hkvVec3(110, 10, 10)), 1, VIS_TRACETYPE_TERRAIN);
  EXPECT_TRUE(land(hkvVec3(100, 0, 0), z));
  EXPECT_FLOAT_EQ(z, 10);
  EXPECT_EQ(m->CountOf("OnChangeGroundState"), 0);
  // An entity holds the character only by an active keyframed or fixed body: then ground state 0.
  VisBaseEntity_cl* crate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(200, 0, 20));
  auto* body = new vHavokRigidBody();
  body->InitBoxRb(hkvVec3(20, 20, 20));
  crate->AddComponent(body);  // dynamic
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(190, -10, -5), hkvVec3(210, 10, 0)), 1, VIS_TRACETYPE_TERRAIN);
  EXPECT_TRUE(land(hkvVec3(200, 0, 0), z));
  EXPECT_FLOAT_EQ(z, 0);  // through the dynamic body to the terrain
  body->SetMotionType(vHavokRigidBody::MotionType_FIXED);
  EXPECT_TRUE(land(hkvVec3(200, 0, 0), z));
  EXPECT_FLOAT_EQ(z, 30);
  EXPECT_EQ(m->IsOnGround(), 0);
  // Another character is no ground.
  MovingMover* other = Make(2, hkvVec3(300, 0, 0));
  other->SetupPhysicsAndBound(10, 170, 1);
  EXPECT_FALSE(land(hkvVec3(300, 0, 0), z));
  // More than ten hits: failure.
  for (int i = 0; i < 11; ++i)
    physics->AddStaticBox(hkvAlignedBBox(hkvVec3(390, -10, i * 10.0f), hkvVec3(410, 10, i * 10.0f + 5)), 1, VIS_TRACETYPE_TERRAIN);
  EXPECT_FALSE(land(hkvVec3(400, 0, 0), z));
  EXPECT_TRUE(m->IsObjectFlagSet(0x20000));
}

TEST_F(Movement, FlyingIsComputedOncePerFrame) {
  Ground();
  VTestHandle<MovingMover> m = Make(1, hkvVec3(0, 0, 0));
  m->SetupPhysicsAndBound(10, 170, 1);
  m->SetLanded(0);
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsFlying(), 0);  // standing on the ground
  // The answer of a frame holds for the frame.
  m->SetPosition(hkvVec3(0, 0, 300));
  EXPECT_EQ(m->IsFlying(), 0);
  Frames(1, DT);  // falling now
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsFlying(), 1);
  Frames(40, DT);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsFlying(), 0);
  // Standing by the last step, but the ground more than 10 below (moved up since): flying.
  ASSERT_TRUE(m->IsPhysicsControlStanding());
  int seen = -1;
  m->onThink = [&]() { seen = m->IsFlying(); };
  m->SetPosition(hkvVec3(0, 0, 11));
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(seen, 1);
  m->SetPosition(hkvVec3(0, 0, 0));
  Frames(2, DT);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(seen, 0);
  m->onThink = nullptr;
  // Landed: never flying; a forced hit state answers by its kind.
  m->SetLanded(1);
  m->SetPosition(hkvVec3(0, 0, 300));
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsFlying(), 0);
  m->SetForcedHitState(1, 0.5f);
  EXPECT_EQ(m->IsFlying(), 1);
  m->SetForcedHitState(2, 0.5f);
  EXPECT_EQ(m->IsFlying(), 0);
}

TEST_F(Movement, OnARigidBodyAndPositionForScripts) {
  Ground();
  VisBaseEntity_cl* lift = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 50));
  VTestHandle<vHavokRigidBody> body = new vHavokRigidBody();
  body->InitBoxRb(hkvVec3(100, 100, 100));
  body->SetMotionType(vHavokRigidBody::MotionType_KEYFRAMED);
  lift->AddComponent(body);
  VTestHandle<MovingMover> m = Make(2);
  EXPECT_EQ(m->IsOnRigidBody(body), 0);  // no controller
  m->SetupPhysicsAndBound(10, 170, 1);
  m->SetPosition_ForLua(hkvVec3(0, 0, 100));
  EXPECT_TRUE(m->GetPosition().isEqual(hkvVec3(0, 0, 100), 0.0f));
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m, body);
  EXPECT_EQ(m->IsOnRigidBody(body), 1);
  EXPECT_EQ(m->IsOnRigidBody(nullptr), 0);
  m->SetPosition_ForLua(hkvVec3(500, 0, 0));
  Frames(1, DT);
  QV_SKIP_IF_TAKEN(m, body);
  EXPECT_EQ(m->IsOnRigidBody(body), 0);
}

TEST_F(Movement, ASequenceChangeEndsTheFlightAndTheEndOfTheCharacterTakesItsController) {
  MovingMover* m = Make(1);
  m->SetMeshData("Hero", nullptr, 0);
  m->SetupPhysicsAndBound(10, 170, 1);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());  // removed by the host at a call out, it is on its way out and takes no controller
  m->GetPhysicsControl()->SetFlyState(true);
  m->ChangeSequence("B_Run", 1);
  QV_SKIP_IF_GONE(!m->GetPhysicsControl());
  EXPECT_FALSE(m->GetPhysicsControl()->GetFlyState());
  EXPECT_EQ(physics->GetCharacterControllerCount(), 1);
  m->Remove();
  Frames(1, DT);
  EXPECT_EQ(physics->GetCharacterControllerCount(), 0);
}

// ---------------------------------------------------------------- facing and head

TEST_F(Movement, YawOfDirections) {
  struct Case {
    hkvVec3 v;
    float yaw;
  } cases[] = {{{0, -1, 0}, 0},    {{1, 0, 0}, 90},     {{-1, 0, 0}, -90}, {{0, 1, 0}, 180},    {{1, -1, 0}, 45},
               {{-1, -1, 0}, -45}, {{1, 1, 5}, 135},    {{-1, 1, 0}, -135}, {{0, 0, 0}, 90},     {{0, 0, 7}, 90},
               {{0, -1e-9f, 0}, 90}};
  for (const Case& k : cases) EXPECT_NEAR(CMover::GetYawFromVector(k.v), k.yaw, 1e-3f) << k.v.x << " " << k.v.y;
  EXPECT_NEAR(CMover::GetYawFromVector(hkvVec3(-1e-3f, 1, 0)), -179.94f, 0.01f);
}

TEST_F(Movement, FacingAPointAndTurningTheHead) {
  MovingMover* m = Make(1, hkvVec3(100, 100, 0));
  m->SetDirectionTo(hkvVec3(200, 100, 50));  // +x: yaw 90
  EXPECT_NEAR(m->GetOrientation().x, 90, 1e-3f);
  EXPECT_NEAR(CMover::GetYawFromVector(m->GetRotationMatrix() * hkvVec3(0, -1, 0)), 90, 1e-3f);
  m->SetDirectionTo(hkvVec3(100, 100, 500));  // straight above: the facing stays
  EXPECT_NEAR(m->GetOrientation().x, 90, 1e-3f);
  m->SetOrientation(30, 5, 6);
  m->SetDirectionYaw(-45, 0);
  EXPECT_TRUE(m->GetOrientation().isEqual(hkvVec3(-45, 5, 6), 1e-4f));

  // The head: nothing without head bone and look axis; clamped and relaxed with them.
  m->TurnHead(10, 1, -45, 45, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], 0);
  m->SetMeshData("Hero", nullptr, 0);
  ASSERT_NE(m->GetHeadBone(), -1);
  m->m_iLookAxis = 0;
  m->TurnHead(30, 2, -45, 45, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], 45);
  m->TurnHead(-200, 1, -45, 45, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], -45);
  m->TurnHead(std::nanf(""), 1, -45, 45, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], -45);
  m->RelaxHead(0.1f, 0);  // negative: back toward 0 by 9
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], -36);
  m->RelaxHead(1.0f, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], 0);
  m->RelaxHead(1.0f, 0);  // at 0 nothing
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], 0);
  m->m_fHeadAngle[0] = 20;
  m->RelaxHead(0.1f, 0);
  EXPECT_FLOAT_EQ(m->m_fHeadAngle[0], 11);
}

// ---------------------------------------------------------------- attack slots

TEST_F(Movement, AttackersFindSlotsWithinAnAngleRange) {
  MovingMover* m = Make(2);
  EXPECT_EQ(m->FindTargetPos(0, 60, MOVESIDE_BOTH), 0);
  const struct {
    int slot, count;
  } taken[] = {{0, 1}, {11, 2}, {1, 3}, {10, 1}};
  for (auto t : taken)
    for (int i = 0; i < t.count; ++i) m->SetTargetPosFlag((unsigned char)t.slot);
  EXPECT_EQ(m->GetAttackerCount(), 7);
  EXPECT_EQ(m->FindTargetPos(0, 60, MOVESIDE_BOTH), 0);         // the first of the least
  EXPECT_EQ(m->FindTargetPos(0, 90, MOVESIDE_BOTH), 2);         // slot 2 is free
  EXPECT_EQ(m->FindTargetPos(0, 60, MOVESIDE_MIRROR_ONLY), 10);  // only 11 and 10
  EXPECT_EQ(m->FindTargetPos(0, 60, MOVESIDE_NEAR_ONLY), 0);    // only 0 and 1
  EXPECT_EQ(m->FindTargetPos(45, 60, MOVESIDE_BOTH), 10);       // from slot 1: 1 is taken thrice, 10 once
  EXPECT_EQ(m->FindTargetPos(30, 30, MOVESIDE_BOTH), 1);        // an empty range: its first slot
  // Angles outside the half ring are brought into it.
  EXPECT_EQ(m->FindTargetPos(-100, 60, MOVESIDE_BOTH), 0);
  EXPECT_LT(m->FindTargetPos(0, 1e9f, MOVESIDE_BOTH), 12);
  EXPECT_LT(m->FindTargetPos(std::nanf(""), std::nanf(""), MOVESIDE_BOTH), 12);
  EXPECT_EQ(m->FindTargetPos(175, 180, MOVESIDE_BOTH), 5);
}

TEST_F(Movement, SlotsCountAndClearAndOutsideSlotsChangeNothing) {
  MovingMover* m = Make(2);
  m->SetTargetPosFlag(3);
  m->SetTargetPosFlag(3);
  m->SetTargetPosFlag(12);
  m->SetTargetPosFlag(200);
  EXPECT_EQ(m->GetCountTargetPosFlag(3), 2);
  EXPECT_EQ(m->GetCountTargetPosFlag(12), 0);
  EXPECT_EQ(m->GetAttackerCount(), 2);
  m->ClearTargetPosFlag(4);  // empty: the count stays
  m->ClearTargetPosFlag(13);
  EXPECT_EQ(m->GetAttackerCount(), 2);
  m->ClearTargetPosFlag(3);
  EXPECT_EQ(m->GetCountTargetPosFlag(3), 1);
  EXPECT_EQ(m->GetAttackerCount(), 1);
  m->SetTargetPosFlag(7);
  m->ClearTargetPosFlag(255);
  for (int s = 0; s < 12; ++s) EXPECT_EQ(m->GetCountTargetPosFlag((unsigned char)s), 0);
  EXPECT_EQ(m->GetAttackerCount(), 0);
  // Angles and offsets of the slots.
  EXPECT_FLOAT_EQ(m->GetTargetAngle(0), 30);
  EXPECT_FLOAT_EQ(m->GetTargetAngle(11), 360);
  EXPECT_FLOAT_EQ(m->GetTargetAngle(255), 0);
  EXPECT_TRUE(m->GetTargetPos(2, 100).isEqual(hkvVec3(100, 0, 0), 1e-3f));  // 90 degrees: +x
  EXPECT_TRUE(m->GetTargetPos(5, 100).isEqual(hkvVec3(0, 100, 0), 1e-3f));  // 180 degrees
}

TEST_F(Movement, AnAttackerGetsTheSlotFacingItOrTheNearestLessCrowded) {
  MovingMover* target = Make(2, hkvVec3(0, 0, 0));
  MovingMover* attacker = Make(1, hkvVec3(0, -100, 0));  // yaw 0: slot 0
  EXPECT_EQ(target->FindTargetPos(nullptr), 255);
  EXPECT_EQ(target->FindTargetPos(attacker), 0);
  target->SetTargetPosFlag(0);
  EXPECT_EQ(target->FindTargetPos(attacker), 11);  // s - 1 around the ring
  target->SetTargetPosFlag(11);
  EXPECT_EQ(target->FindTargetPos(attacker), 1);
  target->SetTargetPosFlag(1);
  target->SetTargetPosFlag(10);
  EXPECT_EQ(target->FindTargetPos(attacker), 2);
  target->SetTargetPosFlag(2);
  EXPECT_EQ(target->FindTargetPos(attacker), 0);  // all five taken once: the facing slot
  target->SetTargetPosFlag(0);
  EXPECT_EQ(target->FindTargetPos(attacker), 11);  // facing slot one more than s - 1
  attacker->SetPosition(hkvVec3(-100, 0.01f, 0));  // yaw just below -90: 270 degrees, slot 9
  EXPECT_EQ(target->FindTargetPos(attacker), 9);
}

TEST_F(Movement, TheGroundRayKeepsTheFirstHitOfAnotherObject) {
  Ground();
  MovingMover* m = Make(2, hkvVec3(0, 0, 0));
  m->SetupPhysicsAndBound(10, 170, 1);
  CollisionPhysics::CheckGroundRaycastFirstResult ray(m);
  ray.vRayStart.set(0, 0, 500);
  ray.vRayEnd.set(0, 0, -100);
  ray.iCollisionFilterInfo = 1;
  ray.Reset();
  EXPECT_EQ(ray.iHitIndex, -1);
  EXPECT_TRUE(ray.allHits());
  EXPECT_FALSE(ray.wantsMaterialInfo());
  physics->PerformRaycast(&ray);
  ASSERT_TRUE(ray.bFound);
  EXPECT_EQ(ray.iHitIndex, 1);  // the character's own capsule came first
  EXPECT_EQ(ray.hit.pHitObject, nullptr);
  EXPECT_FLOAT_EQ(ray.hit.vImpactPoint.z, 0);
  // Nothing ignored: the character itself is the first hit.
  ray.Reset();
  ray.SetIgnoredObject(nullptr);
  physics->PerformRaycast(&ray);
  ASSERT_TRUE(ray.bFound);
  EXPECT_EQ(ray.iHitIndex, 0);
  EXPECT_EQ(ray.hit.pHitObject, m);
  ray.Reset();
  EXPECT_FALSE(ray.bFound);
  EXPECT_EQ(ray.hit.pHitObject, nullptr);
}

TEST_F(Movement, LevelGeometryThatFadesIsGroundOnlyOfTheLandingKind) {
  MovingMover* m = Make(2, hkvVec3(0, 0, 500));
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-10, -10, -5), hkvVec3(10, 10, 0)), 1, VIS_TRACETYPE_TERRAIN);
  auto* wall = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3(0, 0, 40)));
  ASSERT_NE(wall, nullptr);
  auto* body = new vHavokRigidBody();
  body->InitBoxRb(hkvVec3(20, 20, 20));
  body->SetMotionType(vHavokRigidBody::MotionType_FIXED);
  wall->AddComponent(body);
  struct Case {
    int kind;
    float z;
  } cases[] = {{0, 0}, {22, 0}, {24, 0}, {VAlphaStaticEntity_cl::LANDING_KIND, 50}};
  for (const Case& c : cases) {
    wall->SetKindValue(c.kind);
    m->m_Calls.clear();
    hkvVec3 p(0, 0, 0);
    // Another kind is passed over to the terrain below (ground state 0 for a fixed
    // body of any other entity is not asked); the landing kind is ground without a
    // ground-state call.
    EXPECT_TRUE(m->CheckLandZPos(p, 1000, 0)) << c.kind;
    EXPECT_FLOAT_EQ(p.z, c.z) << c.kind;
    EXPECT_EQ(m->CountOf("OnChangeGroundState"), 0) << c.kind;
    EXPECT_FALSE(m->IsObjectFlagSet(0x20000));
  }
}
