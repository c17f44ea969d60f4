// The doors' line test and the equip-slot mapping of the scene manager.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

class GateTraceTest : public ::testing::Test {
 protected:
  SceneManagerStateScope m_SceneState;
  void SetUp() override { SM()->Init(); }
  void TearDown() override {
    SM()->Destroy();
    Vision::Game.DisposeAllEntities();
  }
  // A door stand-in: an entity with a trace box 2 deep, 100 wide and 200 high about its position.
  static VisBaseEntity_cl* Gate(const hkvVec3& pos, float yaw = 0.0f) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos);
    const hkvAlignedBBox box(hkvVec3(-1, -50, 0), hkvVec3(1, 50, 200));
    e->SetCustomTraceBBox(&box);
    e->SetOrientation(hkvVec3(yaw, 0, 0));
    SM()->AddGateEntity(*e);
    return e;
  }
};

TEST_F(GateTraceTest, TheNearestDoorOnTheLine) {
  VisBaseEntity_cl* far = Gate(hkvVec3(300, 0, 0));
  VisBaseEntity_cl* near = Gate(hkvVec3(100, 0, 0));
  hkvVec3 hit(-7, -7, -7);
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(0, 0, 50), hkvVec3(500, 0, 50), hit), near);
  EXPECT_TRUE(hit.isEqual(hkvVec3(99, 0, 50), 1e-3f));
  // From the other side the far door comes first.
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(500, 0, 50), hkvVec3(0, 0, 50), hit), far);
  EXPECT_TRUE(hit.isEqual(hkvVec3(301, 0, 50), 1e-3f));
  // Above the doors, beside them and short of them: nothing, the point untouched.
  for (const auto& [a, b] : {std::pair{hkvVec3(0, 0, 250), hkvVec3(500, 0, 250)}, std::pair{hkvVec3(0, 60, 50), hkvVec3(500, 60, 50)},
                             std::pair{hkvVec3(0, 0, 50), hkvVec3(90, 0, 50)}}) {
    hkvVec3 untouched(-7, -7, -7);
    EXPECT_EQ(SM()->CollisionGateEntity(a, b, untouched), nullptr);
    EXPECT_EQ(untouched, hkvVec3(-7, -7, -7));
  }
  // A door turned by 90 degrees is met along its new width only.
  VisBaseEntity_cl* turned = Gate(hkvVec3(0, 400, 0), 90.0f);
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(40, 300, 50), hkvVec3(40, 500, 50), hit), turned);
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(60, 300, 50), hkvVec3(60, 500, 50), hit), nullptr);
}

TEST_F(GateTraceTest, DoorsThatCannotBeMet) {
  VisBaseEntity_cl* gate = Gate(hkvVec3(100, 0, 0));
  hkvVec3 hit;
  const float nan = std::nanf("");
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(nan, 0, 50), hkvVec3(500, 0, 50), hit), nullptr);
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(0, 0, 50), hkvVec3(500, nan, 50), hit), nullptr);
  gate->SetTraceAccuracy(0);
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(0, 0, 50), hkvVec3(500, 0, 50), hit), nullptr);
  gate->SetTraceAccuracy(1);
  gate->SetCustomTraceBBox(nullptr);  // no mesh either: no box
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(0, 0, 50), hkvVec3(500, 0, 50), hit), nullptr);
  VisBaseEntity_cl* other = Gate(hkvVec3(200, 0, 0));
  other->Remove();  // disposed at the frame's end; from now on it is met no more
  EXPECT_EQ(SM()->CollisionGateEntity(hkvVec3(0, 0, 50), hkvVec3(500, 0, 50), hit), nullptr);
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(SM()->GetGateEntityCount(), 1);
}

TEST(GenerateCItemType, EquipSlotCodes) {
  const std::map<int, int> expected = {{1, 0},   {2, 1},   {11, 2},  {12, 3},  {13, 4},  {14, 5},  {15, 6},  {16, 7},
                                       {17, 8},  {18, 9},  {19, 10}, {20, 11}, {21, 14}, {22, 15}, {23, 16}, {24, 17}};
  for (int code = -2; code < 40; ++code) {
    auto it = expected.find(code);
    EXPECT_EQ((int)VQuenvarelSceneManager::GenerateCItemType((e_EQUIP_SLOT_TYPE)code), it == expected.end() ? 255 : it->second) << code;
  }
  EXPECT_EQ((int)VQuenvarelSceneManager::GenerateCItemType((e_EQUIP_SLOT_TYPE)INT32_MIN), 255);
}
}  // namespace
