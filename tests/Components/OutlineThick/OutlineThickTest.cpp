#include <gtest/gtest.h>

#include <cmath>

#include "Characters/CMover.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Vision/VisCamera_cl.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct OutlineFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
    VOutlineThickManager::GlobalManager().RegisterCallbacks();
    VisCamera_cl::GetMainCamera()->Set(hkvMat3::IdentityMatrix(), hkvVec3(0, 0, 0));
  }
  void TearDown() override {
    VOutlineThickManager::GlobalManager().DeregisterCallbacks();
    EngineOnTestData::TearDown();
  }
  CMover* Mover(const hkvVec3& at) { return static_cast<CMover*>(Vision::Game.CreateEntity("CMover", at)); }
};
int Count() { return VOutlineThickManager::GlobalManager().GetCollection().Count(); }
}  // namespace

// The thickness follows the camera distance: the minimum up to near, the maximum from far.
TEST_F(OutlineFixture, ThicknessFollowsTheCameraDistance) {
  VTestHandle<CMover> m = Mover(hkvVec3(0, 0, 0));
  ASSERT_NE(m, nullptr);
  VTestHandle<VOutlineThickController> c = new VOutlineThickController();
  ASSERT_TRUE(m->AddComponent(c));
  struct Case {
    float distance, thickness;
  } cases[] = {{0.0f, 0.008f}, {100.0f, 0.008f}, {236.0f, 0.008f}, {257.0f, 0.01f}, {278.0f, 0.012f}, {1000.0f, 0.012f}};
  for (const Case& k : cases) {
    m->SetPosition(hkvVec3(0, k.distance * 0.6f, k.distance * 0.8f));
    ASSERT_TRUE(Vision::RunFrame(0.02f));
    QV_SKIP_IF_TAKEN(m);
    EXPECT_NEAR(m->GetOutlineThickness(), k.thickness, 1e-6f) << k.distance;
  }
  // The camera moves instead.
  m->SetPosition(hkvVec3(0, 0, 0));
  VisCamera_cl::GetMainCamera()->Set(hkvMat3::IdentityMatrix(), hkvVec3(257, 0, 0));
  ASSERT_TRUE(Vision::RunFrame(0.02f));
  QV_SKIP_IF_TAKEN(m);
  EXPECT_NEAR(m->GetOutlineThickness(), 0.01f, 1e-6f);
}

// A disabled controller sets the thickness to 0 every frame; enabling brings the rule back.
TEST_F(OutlineFixture, DisabledMeansNoOutlineEveryFrame) {
  VTestHandle<CMover> m = Mover(hkvVec3(300, 0, 0));
  VTestHandle<VOutlineThickController> c = new VOutlineThickController();
  ASSERT_TRUE(m->AddComponent(c));
  c->Disable();
  EXPECT_FALSE(c->IsEnable());
  for (int i = 0; i < 3; ++i) {
    m->SetOutlineThickness(0.5f);
    ASSERT_TRUE(Vision::RunFrame(0.02f));
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(m->GetOutlineThickness(), 0.0f);
  }
  c->Init(0.001f, 0.002f, 10.0f, 20.0f);  // also enables
  EXPECT_TRUE(c->IsEnable());
  ASSERT_TRUE(Vision::RunFrame(0.02f));
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FLOAT_EQ(m->GetOutlineThickness(), 0.002f);
}

// Near equal to far is a step at that distance, without a division by zero; a
// thickness range given upside down stays within its two values.
TEST_F(OutlineFixture, FormulaEdges) {
  VOutlineThickController c;
  c.Init(0.008f, 0.012f, 250.0f, 250.0f);
  EXPECT_FLOAT_EQ(c.ThicknessAt(249.9f), 0.008f);
  EXPECT_FLOAT_EQ(c.ThicknessAt(250.0f), 0.012f);
  EXPECT_FLOAT_EQ(c.ThicknessAt(251.0f), 0.012f);
  c.Init(0.008f, 0.012f, 300.0f, 200.0f);  // near beyond far
  EXPECT_FLOAT_EQ(c.ThicknessAt(199.0f), 0.008f);
  EXPECT_FLOAT_EQ(c.ThicknessAt(250.0f), 0.012f);
  c.Init(0.02f, 0.01f, 0.0f, 10.0f);
  EXPECT_FLOAT_EQ(c.ThicknessAt(5.0f), 0.015f);
  EXPECT_TRUE(std::isfinite(c.ThicknessAt(NAN)));
  EXPECT_FLOAT_EQ(c.ThicknessAt(NAN), 0.02f);
}

// Only characters are driven; the collection follows attachment and disposal.
TEST_F(OutlineFixture, OwnersAndCollection) {
  VTestHandle<VisBaseEntity_cl> plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_TRUE(plain->AddComponent(IVObjectComponentPtr(new VOutlineThickController())));
  VTestHandle<CMover> m = Mover(hkvVec3(500, 0, 0));
  VTestHandle<VOutlineThickController> c = new VOutlineThickController();
  ASSERT_TRUE(m->AddComponent(c));
  EXPECT_EQ(Count(), 2);
  ASSERT_TRUE(Vision::RunFrame(0.02f));  // the plain entity is skipped
  QV_SKIP_IF_TAKEN(m, plain);
  EXPECT_FLOAT_EQ(m->GetOutlineThickness(), 0.012f);
  m->Remove();
  plain->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.02f));
  EXPECT_EQ(Count(), 0);
}
