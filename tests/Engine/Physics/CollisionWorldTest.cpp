// The collision world: filter words, static shapes, ray casts, trace lines and
// sweeps, rigid bodies as state, and the scene's shapes and bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Physics/VisPhysicsRaycastAllResults_cl.h"
#include "Physics/VisPhysicsRaycastClosestResult_cl.h"
#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Physics/vHavokSweepResult.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Vision/Vision.h"

namespace {
struct World : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
  vHavokPhysicsModule& P() { return *vHavokPhysicsModule::GetInstance(); }

  VisBaseEntity_cl* Entity(const hkvVec3& pos) { return Vision::Game.CreateEntity("VisBaseEntity_cl", pos); }
  vHavokRigidBody* Body(VisBaseEntity_cl* e, const hkvVec3& size, int motion = vHavokRigidBody::MotionType_FIXED) {
    auto* b = new vHavokRigidBody();
    EXPECT_TRUE(b->InitBoxRb(size));
    b->SetMotionType(motion);
    EXPECT_TRUE(e->AddComponent(b));
    return b;
  }
  vHavokCharacterController* Controller(VisBaseEntity_cl* e) {
    auto* c = new vHavokCharacterController();
    c->SetCapsuleRadius(10.0f);
    c->SetCharacterBottom(hkvVec3(0, 0, 15));
    c->SetCharacterTop(hkvVec3(0, 0, 155));
    EXPECT_TRUE(e->AddComponent(c));
    return c;
  }
  std::vector<VisPhysicsHit_t> AllHits(const hkvVec3& a, const hkvVec3& b, uint32_t filter = 1) {
    VisPhysicsRaycastAllResults_cl ray(32);
    ray.vRayStart = a;
    ray.vRayEnd = b;
    ray.iCollisionFilterInfo = filter;
    P().PerformRaycast(&ray);
    std::vector<VisPhysicsHit_t> out;
    for (int i = 0; i < ray.GetNumHits(); ++i) out.push_back(ray.GetHit(i));
    return out;
  }
};

// Stops after the first hit it is given and casts another ray from inside its handler.
struct NestingRay : VisPhysicsRaycastBase_cl {
  bool onHit(VisPhysicsHit_t& hit) override {
    ++m_iHits;
    VisPhysicsRaycastAllResults_cl inner;
    inner.vRayStart.set(0, 0, 500);
    inner.vRayEnd.set(0, 0, -500);
    inner.iCollisionFilterInfo = 1;
    vHavokPhysicsModule::GetInstance()->PerformRaycast(&inner);
    m_iInner = inner.GetNumHits();
    return false;
  }
  int m_iHits = 0, m_iInner = -1;
};
}  // namespace

TEST_F(World, TheModuleRunsWithTheEngine) {
  EXPECT_NE(vHavokPhysicsModule::GetInstance(), nullptr);
  Vision::DeInit();
  EXPECT_EQ(vHavokPhysicsModule::GetInstance(), nullptr);
  ASSERT_TRUE(Vision::Init());
  EXPECT_EQ(P().GetStaticShapeCount(), 0);
}

TEST_F(World, FilterWordsAndLayerPairs) {
  EXPECT_EQ(vHavokPhysicsModule::CalcFilterInfo(20, 3, 1, 2), (3u << 16) | (2u << 10) | (1u << 5) | 20u);
  EXPECT_EQ(vHavokPhysicsModule::GetLayer((uint32_t)-159), 1);
  struct Case {
    uint32_t a, b;
    bool collide;
  } cases[] = {
      {vHavokPhysicsModule::CalcFilterInfo(18, 0, 1, 1), vHavokPhysicsModule::CalcFilterInfo(20, 0, 1, 1), true},
      // Same system group: sub-system 1 does not collide with sub-system 1.
      {vHavokPhysicsModule::CalcFilterInfo(20, 7, 1, 1), vHavokPhysicsModule::CalcFilterInfo(20, 7, 1, 1), false},
      {vHavokPhysicsModule::CalcFilterInfo(20, 7, 1, 3), vHavokPhysicsModule::CalcFilterInfo(20, 7, 2, 4), true},
      // Different groups: only the layers count.
      {vHavokPhysicsModule::CalcFilterInfo(20, 7, 1, 1), vHavokPhysicsModule::CalcFilterInfo(20, 8, 1, 1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(P().ShouldCollide(c.a, c.b), c.collide) << std::hex << c.a << " " << c.b;
  P().EnableCollisionBetween(18, 20, false);
  EXPECT_FALSE(P().ShouldCollide(18, 20));
  EXPECT_FALSE(P().ShouldCollide(20, 18));
  EXPECT_TRUE(P().ShouldCollide(20, 20));
  EXPECT_FALSE(P().IsCollisionEnabled(40, 1));
  P().EnableCollisionBetween(18, 20, true);
  EXPECT_TRUE(P().ShouldCollide(18, 20));
  // The engine's next start has every pair colliding again.
  P().EnableCollisionBetween(1, 2, false);
  Vision::DeInit();
  ASSERT_TRUE(Vision::Init());
  EXPECT_TRUE(P().ShouldCollide(1, 2));
}

TEST_F(World, InvalidShapesAreNotAdded) {
  const float nan = std::nanf("");
  EXPECT_EQ(P().AddStaticBox(hkvAlignedBBox(), 1), 0);                                       // inverted
  EXPECT_EQ(P().AddStaticBox(hkvAlignedBBox(hkvVec3(0, 0, nan), hkvVec3(1, 1, 1)), 1), 0);   // not a number
  EXPECT_EQ(P().AddStaticTriangle(hkvVec3(), hkvVec3(1, 1, 1), hkvVec3(2, 2, 2), 1), 0);     // degenerate
  EXPECT_EQ(P().GetStaticShapeCount(), 0);
  const int id = P().AddStaticBox(hkvAlignedBBox(hkvVec3(), hkvVec3(1, 1, 1)), 1);
  EXPECT_GT(id, 0);
  EXPECT_TRUE(P().RemoveStaticShape(id));
  EXPECT_FALSE(P().RemoveStaticShape(id));
}

TEST_F(World, RaysReportTheirHitsNearestFirstWithObjectAndKind) {
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(-100, -100, -10), hkvVec3(100, 100, 0)), 1, VIS_TRACETYPE_TERRAIN);
  P().AddStaticTriangle(hkvVec3(-50, -50, 50), hkvVec3(50, -50, 50), hkvVec3(0, 50, 50), vHavokPhysicsModule::CalcFilterInfo(15, 0, 0, 0));
  VisBaseEntity_cl* crate = Entity(hkvVec3(0, 0, 100));
  vHavokRigidBody* body = Body(crate, hkvVec3(20, 20, 20));
  VisBaseEntity_cl* hero = Entity(hkvVec3(0, 0, 200));
  vHavokCharacterController* controller = Controller(hero);

  std::vector<VisPhysicsHit_t> hits = AllHits(hkvVec3(0, 0, 1000), hkvVec3(0, 0, -1000));
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].eHitType, VIS_TRACETYPE_ENTITYBOX);
  EXPECT_EQ(hits[0].pHitObject, hero);
  EXPECT_EQ(hits[0].pHitComponent, controller);
  EXPECT_NEAR(hits[0].vImpactPoint.z, 200 + 155 + 10, 1e-2f);
  EXPECT_EQ(hits[1].eHitType, VIS_TRACETYPE_ENTITYPOLY);
  EXPECT_EQ(hits[1].pHitComponent, body);
  EXPECT_NEAR(hits[1].vImpactPoint.z, 110, 1e-3f);
  EXPECT_EQ(hits[2].eHitType, VIS_TRACETYPE_STATICGEOMETRY);
  EXPECT_EQ(vHavokPhysicsModule::GetLayer(hits[2].iHitFilterInfo), 15);
  EXPECT_NEAR(hits[2].vImpactPoint.z, 50, 1e-3f);
  EXPECT_EQ(hits[2].pHitObject, nullptr);
  EXPECT_EQ(hits[3].eHitType, VIS_TRACETYPE_TERRAIN);
  EXPECT_NEAR(hits[3].vImpactPoint.z, 0, 1e-3f);
  EXPECT_NEAR(hits[3].vImpactNormal.z, 1, 1e-5f);

  // The nearest only; a filter that does not collide with layer 15 passes the triangle.
  VisPhysicsRaycastClosestResult_cl closest;
  closest.vRayStart.set(0, 0, 85);
  closest.vRayEnd.set(0, 0, -90);
  closest.iCollisionFilterInfo = 1;
  P().PerformRaycast(&closest);
  ASSERT_TRUE(closest.bHit);
  EXPECT_EQ(closest.closestHit.eHitType, VIS_TRACETYPE_STATICGEOMETRY);
  P().EnableCollisionBetween(1, 15, false);
  EXPECT_EQ(AllHits(hkvVec3(0, 0, 85), hkvVec3(0, 0, -90)).size(), 1u);
  // An inactive body is not met; a ray of nothing but numbers that are not numbers meets nothing.
  body->SetActive(false);
  EXPECT_EQ(AllHits(hkvVec3(0, 0, 150), hkvVec3(0, 0, 90)).size(), 0u);
  EXPECT_TRUE(AllHits(hkvVec3(0, 0, std::nanf("")), hkvVec3(0, 0, -90)).empty());

  // A ray cast from inside a handler has its own hits; the handler's "stop" ends the outer cast.
  NestingRay nesting;
  nesting.vRayStart.set(0, 0, 1000);
  nesting.vRayEnd.set(0, 0, -1000);
  nesting.iCollisionFilterInfo = 1;
  P().PerformRaycast(&nesting);
  EXPECT_EQ(nesting.m_iHits, 1);
  EXPECT_EQ(nesting.m_iInner, 2);  // the controller and the ground
}

TEST_F(World, AllResultsCountWhatTheyCannotKeep) {
  for (int i = 0; i < 12; ++i) P().AddStaticBox(hkvAlignedBBox(hkvVec3(-5, -5, i * 10.0f), hkvVec3(5, 5, i * 10.0f + 1)), 1);
  VisPhysicsRaycastAllResults_cl ray(10);
  ray.vRayStart.set(0, 0, 500);
  ray.vRayEnd.set(0, 0, -500);
  ray.iCollisionFilterInfo = 1;
  P().PerformRaycast(&ray);
  EXPECT_EQ(ray.GetNumHits(), 10);
  EXPECT_EQ(ray.GetTotalHits(), 12);
  EXPECT_NEAR(ray.GetHit(0).vImpactPoint.z, 111, 1e-3f);
  ray.Reset();
  EXPECT_EQ(ray.GetTotalHits(), 0);
}

TEST_F(World, TraceLinesMeetEverythingButTheIgnoredEntities) {
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(-100, -100, -10), hkvVec3(100, 100, 0)), vHavokPhysicsModule::CalcFilterInfo(31, 0, 0, 0));
  P().EnableCollisionBetween(31, 31, false);  // filters do not matter to trace lines
  VisBaseEntity_cl* hero = Entity(hkvVec3(0, 0, 0));
  Controller(hero);
  VisTraceLineInfo_t info;
  ASSERT_TRUE(Vision::CollisionToolkit.TraceLine(hkvVec3(0, 0, 400), hkvVec3(0, 0, -400), VisCollisionToolkit_cl::VIS_TRACE_ALL, nullptr,
                                                 nullptr, &info));
  EXPECT_EQ(info.colliderEntity, hero);
  EXPECT_NEAR(info.distance, 400 - 165, 1e-2f);
  ASSERT_TRUE(Vision::CollisionToolkit.TraceLine(hkvVec3(0, 0, 400), hkvVec3(0, 0, -400), VisCollisionToolkit_cl::VIS_TRACE_ALL, hero,
                                                 nullptr, &info));
  EXPECT_EQ(info.colliderEntity, nullptr);
  EXPECT_NEAR(info.touchPoint.z, 0, 1e-3f);
  EXPECT_EQ(info.hitType, VIS_TRACETYPE_STATICGEOMETRY);
  EXPECT_FALSE(Vision::CollisionToolkit.TraceLine(hkvVec3(0, 0, 400), hkvVec3(0, 0, -400), 0, nullptr, nullptr, &info));
  EXPECT_FALSE(info.detected);
  EXPECT_FALSE(Vision::CollisionToolkit.TraceLine(hkvVec3(500, 0, 400), hkvVec3(500, 0, -400), 1, nullptr, nullptr, nullptr));
}

TEST_F(World, SweepsFindWhatTheCapsuleWouldTouch) {
  P().AddStaticBox(hkvAlignedBBox(hkvVec3(-100, -100, -10), hkvVec3(100, 100, 0)), 1);
  VisBaseEntity_cl* lift = Entity(hkvVec3(0, 0, 40));
  vHavokRigidBody* body = Body(lift, hkvVec3(50, 50, 20));  // top at z 50
  VisBaseEntity_cl* hero = Entity(hkvVec3(0, 0, 60));
  vHavokCharacterController* c = Controller(hero);  // lowest point at z 65
  vHavokSweepResult results[4];
  ASSERT_EQ(P().PerformSweep(results, 4, c, hkvVec3(0, 0, -3), 100.0f), 2);
  EXPECT_NEAR(results[0].m_fDistance, 15.0f, 0.01f);
  EXPECT_EQ(results[0].m_pHitComponent, body);
  EXPECT_EQ(results[0].m_pHitObject, lift);
  EXPECT_NEAR(results[1].m_fDistance, 65.0f, 0.01f);
  EXPECT_EQ(results[1].m_pHitObject, nullptr);
  EXPECT_EQ(P().PerformSweep(results, 1, c, hkvVec3(0, 0, -1), 10.0f), 0);  // not far enough
  EXPECT_EQ(P().PerformSweep(results, 4, c, hkvVec3(), 100.0f), 0);         // no direction
  EXPECT_EQ(P().PerformSweep(results, 4, c, hkvVec3(0, 0, -1), std::nanf("")), 0);
}

TEST_F(World, RigidBodiesKeepTheirState) {
  VisBaseEntity_cl* e = Entity(hkvVec3(10, 0, 0));
  auto* b = new vHavokRigidBody();
  EXPECT_FALSE(b->InitBoxRb(hkvVec3(0, 1, 1)));
  EXPECT_FALSE(b->InitBoxRb(hkvVec3(1, std::nanf(""), 1)));
  EXPECT_TRUE(b->InitBoxRb(hkvVec3(2, 4, 6), hkvVec3(0, 0, 3)));
  EXPECT_FALSE(b->GetWorldBounds().isValid());  // no owner yet
  b->SetMotionType(vHavokRigidBody::MotionType_KEYFRAMED);
  b->SetCollisionInfo(7, 2, 0, 0);
  ASSERT_TRUE(e->AddComponent(b));
  EXPECT_EQ(P().GetRigidBodyCount(), 1);
  EXPECT_TRUE(b->GetWorldBounds().m_vMin.isEqual(hkvVec3(9, -2, 0), 1e-5f));
  EXPECT_TRUE(b->GetWorldBounds().m_vMax.isEqual(hkvVec3(11, 2, 6), 1e-5f));
  EXPECT_EQ(b->GetCollisionFilterInfo(), vHavokPhysicsModule::CalcFilterInfo(7, 2, 0, 0));
  // The entity's physics object goes with DeletePhysicsObject, and so does its body from the world.
  e->DeletePhysicsObject();
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_EQ(P().GetRigidBodyCount(), 0);
  // A rigid body and a controller need an object with a place in the world (a component has none).
  VSmartPtr<vHavokRigidBody> notAPlace = new vHavokRigidBody();
  VSmartPtr<vHavokCharacterController> c = new vHavokCharacterController();
  VString reason;
  EXPECT_FALSE(c->CanAttachToObject(notAPlace, reason));
  EXPECT_FALSE(reason.IsEmpty());
  EXPECT_FALSE(VSmartPtr<vHavokRigidBody>(new vHavokRigidBody())->CanAttachToObject(c, reason));
}

TEST_F(World, TheSceneBringsItsShapesAndBodiesAndTakesTheShapesAlong) {
  TempDir dir;
  std::ofstream(dir.File("World.vscene")) <<
            ("<scene version=\"1\">\n"
            "  <box min=\"-500 -500 -10\" max=\"500 500 0\" kind=\"terrain\"/>\n"
            "  <triangle a=\"0 0 0\" b=\"100 0 50\" c=\"0 100 0\" layer=\"3\" group=\"2\"/>\n"
            "  <entity class=\"VisBaseEntity_cl\" key=\"Crate\" position=\"200 0 0\">\n"
            "    <rigidbody size=\"40 40 40\" offset=\"0 0 20\" motion=\"keyframed\" active=\"0\" layer=\"4\"/>\n"
            "  </entity>\n"
            "</scene>\n");
  const DataRootScope root(dir.Path(), false);
  const int hostShape = P().AddStaticBox(hkvAlignedBBox(hkvVec3(), hkvVec3(1, 1, 1)), 1);
  ASSERT_TRUE(Vision::LoadScene("World.vscene"));
  EXPECT_EQ(P().GetStaticShapeCount(), 3);
  VisBaseEntity_cl* crate = Vision::Game.SearchEntity("Crate");
  ASSERT_NE(crate, nullptr);
  auto* body = static_cast<vHavokRigidBody*>(crate->GetComponentOfType(V_RUNTIME_CLASS(vHavokRigidBody)));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetMotionType(), vHavokRigidBody::MotionType_KEYFRAMED);
  EXPECT_FALSE(body->IsActive());
  EXPECT_EQ(body->GetCollisionFilterInfo(), 4u);
  EXPECT_TRUE(body->GetWorldBounds().m_vMax.isEqual(hkvVec3(220, 20, 40), 1e-4f));
  std::vector<VisPhysicsHit_t> hits = AllHits(hkvVec3(10, 10, 100), hkvVec3(10, 10, -100), vHavokPhysicsModule::CalcFilterInfo(1, 0, 0, 0));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].iHitFilterInfo, (2u << 16) | 3u);
  EXPECT_NEAR(hits[0].vImpactPoint.z, 5, 1e-3f);
  EXPECT_EQ(hits[1].eHitType, VIS_TRACETYPE_TERRAIN);
  Vision::UnloadScene();
  EXPECT_EQ(P().GetStaticShapeCount(), 1);
  EXPECT_EQ(P().GetRigidBodyCount(), 0);
  EXPECT_TRUE(P().RemoveStaticShape(hostShape));
}

TEST_F(World, RaysFindControllersWhereverTheyWentAndWhateverTheirSize) {
  // Many characters on a grid; each ray finds exactly the one under it.
  std::vector<VisBaseEntity_cl*> crowd;
  for (int i = 0; i < 400; ++i) {
    crowd.push_back(Entity(hkvVec3((float)(i % 20) * 300.0f, (float)(i / 20) * 300.0f, 0)));
    Controller(crowd.back());
  }
  for (int i = 0; i < 400; i += 37) {
    const hkvVec3& p = crowd[(size_t)i]->GetPosition();
    std::vector<VisPhysicsHit_t> hits = AllHits(p + hkvVec3(3, 3, 500), p + hkvVec3(3, 3, -500));
    ASSERT_EQ(hits.size(), 1u) << i;
    EXPECT_EQ(hits[0].pHitObject, crowd[(size_t)i]);
  }
  // A character the host puts somewhere else, by its own or its parent's move, is found there.
  crowd[5]->SetPosition(hkvVec3(-5000, -5000, 0));
  EXPECT_EQ(AllHits(hkvVec3(-5000, -5000, 500), hkvVec3(-5000, -5000, -500)).size(), 1u);
  EXPECT_TRUE(AllHits(hkvVec3(1500, 0, 500), hkvVec3(1500, 0, -500)).empty());
  VisBaseEntity_cl* carrier = Entity(hkvVec3(9000, 9000, 0));
  crowd[6]->AttachToParent(carrier);
  carrier->SetPosition(hkvVec3(9000 + 7000, 9000, 0));
  EXPECT_EQ(AllHits(crowd[6]->GetPosition() + hkvVec3(0, 0, 500), crowd[6]->GetPosition() - hkvVec3(0, 0, 500)).size(), 1u);
  // A capsule that grows is met from farther away, by whichever road its size changed.
  auto* grown = static_cast<vHavokCharacterController*>(crowd[7]->GetComponentOfType(V_RUNTIME_CLASS(vHavokCharacterController)));
  const hkvVec3 beside = crowd[7]->GetPosition() + hkvVec3(250, 0, 0);
  EXPECT_TRUE(AllHits(beside + hkvVec3(0, 0, 500), beside - hkvVec3(0, 0, 500)).empty());
  ASSERT_TRUE(grown->SetVariable("Capsule_Radius", "260"));
  std::vector<VisPhysicsHit_t> far = AllHits(beside + hkvVec3(0, 0, 500), beside - hkvVec3(0, 0, 500));
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0].pHitObject, crowd[7]);
  grown->SetCapsuleRadius(10.0f);
  // A ray along the whole crowd walks every controller and meets a row of them.
  EXPECT_EQ(AllHits(hkvVec3(-100, 3000, 100), hkvVec3(6000, 3000, 100)).size(), 20u);
}

// A ray's hit handler may take away what the later hits of the same cast name: the
// rigid body or character controller of another entity taken off it (and destroyed).
// The cast hands over only the hits whose body or controller is still in the world on
// its owner; the others are passed over.
TEST_F(World, AHitHandlerThatTakesAwayWhatLaterHitsNameMeetsOnlyWhatIsLeft) {
  struct TakingRay : VisPhysicsRaycastBase_cl {
    std::function<void()> onFirstHit;
    std::vector<VisTypedEngineObject_cl*> owners;  // the owner of each hit's component, read through it
    bool onHit(VisPhysicsHit_t& hit) override {
      owners.push_back(hit.pHitComponent ? hit.pHitComponent->GetOwner() : nullptr);
      if (auto once = std::move(onFirstHit)) once();
      return true;
    }
  };
  struct Case {
    const char* name;
    bool removeBody, removeController;
    bool atTheCallOut;  // where the sweeps hear the handler's call out, before its first hit
  } cases[] = {
      {"the lower entity's rigid body taken off", true, false, false},
      {"the middle entity's controller taken off", false, true, false},
      {"both taken off", true, true, false},
      {"the lower entity's rigid body taken off where the call out is heard", true, false, true},
  };
  for (const Case& c : cases) {
#ifndef QV_CALL_OUT_SWEEP
    if (c.atTheCallOut) continue;  // the engine lets a test hear its calls out in the sanitizer tree only
#endif
    VisBaseEntity_cl* top = Entity(hkvVec3(0, 0, 400));
    Body(top, hkvVec3(20, 20, 20));
    VisBaseEntity_cl* middle = Entity(hkvVec3(0, 0, 200));
    Controller(middle);
    VisBaseEntity_cl* bottom = Entity(hkvVec3(0, 0, 0));
    Body(bottom, hkvVec3(20, 20, 20));
    TakingRay ray;
    ray.vRayStart.set(0, 0, 1000);
    ray.vRayEnd.set(0, 0, -1000);
    ray.iCollisionFilterInfo = 1;
    const auto takeAway = [&] {
      if (c.removeBody) bottom->DeletePhysicsObject();
      if (c.removeController) middle->DeletePhysicsObject();
    };
    if (c.atTheCallOut) {
#ifdef QV_CALL_OUT_SWEEP
      ActAtFirstCallOut host([&](const VCallOutPlace&) { takeAway(); });
      P().PerformRaycast(&ray);
      EXPECT_TRUE(host.Acted()) << c.name;
#endif
    } else {
      ray.onFirstHit = takeAway;
      P().PerformRaycast(&ray);
    }
    std::vector<VisTypedEngineObject_cl*> expected{top};
    if (!c.removeController) expected.push_back(middle);
    if (!c.removeBody) expected.push_back(bottom);
    EXPECT_EQ(ray.owners, expected) << c.name;
    Vision::Game.DisposeAllEntities();
  }
}
