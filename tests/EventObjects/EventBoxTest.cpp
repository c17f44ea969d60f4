/*
 * Checks how event boxes and related objects answer position and movement queries, take data from
 * records, and behave in the editor. Most tests fill an object's fields, call PlaceForLevel, then
 * run a table of cases through IsInside or CheckCollision; placement comes after the fields, and a
 * box that was not placed answers 0. Editor tests hold an EditorScope while they change variables,
 * then read the message boxes back from VTrace. VTrace, the effect manager and the file manager
 * are shared between tests, so the tests that use them clear them before or after.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VTrace.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EventLogCapture.h"
#include "EventObjects/VCheckEventSpawnBox.h"
#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VCheckSceneDirectingBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VOpenMazeBox.h"
#include "EventObjects/VPortalExitBox.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VServerGateBox.h"
#include "EventObjects/VSocialItemExcludeBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "Support/EngineScopes.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {

// A box placed at the origin for level 0 with the given size and yaw.
template <class T>
VSmartPtr<T> Placed(const hkvVec3& size, float yaw = 0.0f, const hkvVec3& pos = hkvVec3(0, 0, 0)) {
  // The fields are filled before PlaceForLevel, so that the placed box has this size, position and
  // yaw. Yaw is the first rotation component; the other two stay 0.
  VSmartPtr<T> box = new T();
  box->m_vPos = pos;
  box->m_vSize = size;
  box->m_vRotate.set(yaw, 0, 0);
  box->PlaceForLevel(0);
  return box;
}

}  // namespace

TEST(EventObject, IdentifiersAfterPlacingForALevel) {
  VSmartPtr<VStartEventBox> box = new VStartEventBox();
  box->m_ID = 7;
  // The identifier is (level + 1) * 100000 + m_ID: level 3 with id 7 gives 4 * 100000 + 7 =
  // 400007. Level 0 thus already adds 100000.
  struct { int level; int id; } cases[] = {{0, 100007}, {3, 400007}, {27, 2800007}};
  for (const auto& c : cases) {
    EXPECT_TRUE(box->PlaceForLevel(c.level));
    EXPECT_EQ(box->GetGenerateID(), c.id) << c.level;
  }
  // Identifiers that would not fit 32 bits are refused with a log line, never wrapped.
  EventLogCapture log;
  // Level 0 adds 100000, far more than the 10 left below the largest int. The refused call leaves
  // the identifier of the last good placement, level 27, in place.
  box->m_ID = std::numeric_limits<int>::max() - 10;
  EXPECT_FALSE(box->PlaceForLevel(0));
  EXPECT_EQ(box->GetGenerateID(), 2800007);
  EXPECT_TRUE(log.Contains("no unique identifier"));
  // Placement hides the object and switches traces off.
  EXPECT_EQ(box->GetVisibleBitmask(), 0u);
  EXPECT_EQ(box->GetTraceAccuracy(), 0);
}

TEST(EventObject, LayersStateAndRecordCopy) {
  VSmartPtr<VEventObject> o = new VEventObject();
  // Layer bits add up: 1 | 4 = 5, and taking 1 away leaves 4, in which bit 2 is not set.
  o->SetLayerBitmask(1);
  o->SetLayerBitmask(4);
  EXPECT_EQ(o->GetLayerBitmask(), 5);
  o->RemoveLayerBitmask(1);
  EXPECT_EQ(o->GetLayerBitmask(), 4);
  EXPECT_FALSE(o->IsLayerBitmask(2));
  // Choosing layer index 3 in the editor gives the bit 8 whatever was set before.
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(o, "iLayerBitmask", "Expert"));
  // The hook is called directly, with no EditorScope active. The mask goes from 4 to 1 << 3 = 8
  // and not to 12, so the choice replaces the old layers.
  o->OnVariableValueChanged(VisVariableList_cl::GetListOfType(o->GetTypeId())->Find("iLayerBitmask"), "Expert");
  EXPECT_EQ(o->GetLayerBitmask(), 8);

  VStartEventBoxInfo info;
  info.m_ID = 3;
  // The position comes from the corners: x is (0 + 200) / 2 = 100 and y is (0 + 100) / 2 = 50, but
  // z is the lower 10 and not the middle 35, since a box stands on its position.
  info.m_vPosTopLeft.set(0, 0, 10);
  info.m_vPosBottomRight.set(200, 100, 60);
  info.m_vSize.set(10, 20, 30);
  info.m_fRotation = 45;
  info.m_eSpawnType = 1;
  VSmartPtr<VStartEventBox> box = new VStartEventBox();
  ASSERT_TRUE(box->ApplyInfo(info));
  EXPECT_EQ(box->GetPos(), hkvVec3(100, 50, 10));
  EXPECT_EQ(box->GetSize(), hkvVec3(10, 20, 30));  // the record's size, not the corner difference
  EXPECT_EQ(box->GetRotate(), hkvVec3(45, 0, 0));
  EXPECT_EQ(box->m_eSpawnType, 1);
  // ApplyInfo does not place the box, so the identifier is still -1 until PlaceForLevel succeeds.
  EXPECT_EQ(box->GetGenerateID(), -1);
  // Another record kind is refused.
  VSectorBoxInfo sector;
  EXPECT_FALSE(box->ApplyInfo(sector));
}

TEST(EventObject, IgnoreRenderKeepsTheRememberedMaskInTheEditor) {
  const EditorScope editor(true);
  VSmartPtr<VEventObject> o = new VEventObject();
  // Ignoring render sets the active mask to 0 and keeps the 6 in the remembered mask. Ending it
  // opens all 32 bits and does not bring the 6 back.
  o->SetVisibleBitmask(6);
  o->SetIgnoreRender(1);
  EXPECT_EQ(o->GetVisibleBitmask(), 0u);
  EXPECT_EQ(o->GetRememberedVisibleBitmask(), 6u);
  o->SetIgnoreRender(0);
  EXPECT_EQ(o->GetVisibleBitmask(), 0xFFFFFFFFu);
}

TEST(EventBox, InsideTable) {
  // With size 200 x 100 x 50 at the origin, x runs from -100 to 100, y from -50 to 50 and z from 0
  // to 50. Points on a face are outside, so x 99 is in, x 100 is out, and z has to be above 0.
  VSmartPtr<VStartEventBox> box = Placed<VStartEventBox>(hkvVec3(200, 100, 50));
  // A yaw of 90 degrees swaps the half extents to 50 in x and 100 in y, so (0, 99) is in and (99,
  // 0) is out.
  VSmartPtr<VStartEventBox> turned = Placed<VStartEventBox>(hkvVec3(200, 100, 50), 90.0f);
  // A sector box leaves height out of IsInside: z 1000 and z -5 both count, while x 100 still lies
  // on the side face.
  VSmartPtr<VSectorBox> sector = Placed<VSectorBox>(hkvVec3(200, 100, 50));
  VSmartPtr<VStartEventBox> unplaced = new VStartEventBox();
  struct { VEventBox* box; hkvVec3 p; int inside; } cases[] = {
      {box, {99, 0, 10}, 1},     {box, {100, 0, 10}, 0},   {box, {0, 0, 50}, 0},      {box, {0, 0, 0}, 0},
      {box, {0, 0, 0.01f}, 1},   {turned, {0, 99, 10}, 1}, {turned, {99, 0, 10}, 0},  {unplaced, {0, 0, 10}, 0},
      {sector, {0, 0, 1000}, 1}, {sector, {0, 0, -5}, 1},  {sector, {100, 0, 10}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.box->IsInside(c.p), c.inside) << c.box->GetTypeId()->GetName() << " " << c.p.x << "," << c.p.y << "," << c.p.z;
  VSmartPtr<VSocialItemExcludeBox> social = Placed<VSocialItemExcludeBox>(hkvVec3(200, 100, 50));
  EXPECT_EQ(social->IsInside(hkvVec3(0, 0, 1000)), 1);
  // The same point is inside by IsInside yet gives no collision, because the crossing test does
  // look at height and 1000 is above the top at 50.
  EXPECT_EQ(social->CheckCollision(hkvVec3(0, 0, 1000), hkvVec3(0, 0, 1000)), 0);
}

TEST(EventBox, CrossingTable) {
  // Moves longer than 100 and shorter than 1000 are also sampled every 100 units back from the
  // end. From -150 to 150 the end is outside, but the sample at 50 lies between -100 and 100 and
  // gives the hit.
  VSmartPtr<VStartEventBox> box = Placed<VStartEventBox>(hkvVec3(200, 100, 50));
  VSmartPtr<VStartEventBox> unplaced = new VStartEventBox();
  VSmartPtr<VSectorBox> sector = Placed<VSectorBox>(hkvVec3(200, 100, 50));
  struct { VEventBox* box; hkvVec3 from, to; int hit; } cases[] = {
      {box, {-300, 0, 10}, {-50, 0, 10}, 1},     // ends inside
      {box, {-150, 0, 10}, {150, 0, 10}, 1},     // the sample 100 behind the end is inside
      {box, {-1500, 0, 10}, {150, 0, 10}, 0},    // long moves: the end point alone
      {box, {200, 0, 10}, {300, 0, 10}, 0},      // exactly 100: the end point alone
      {box, {-750, 0, 10}, {250, 0, 10}, 0},     // exactly 1000: the end point alone
      {box, {-749, 0, 10}, {250, 0, 10}, 0},     // samples at 150, 50, -50, ... : -50 is inside... checked below
      {unplaced, {-150, 0, 10}, {150, 0, 10}, 0},
      {sector, {0, 0, 900}, {0, 0, 1000}, 0},    // the crossing test uses all six planes
  };
  // This move is 999 long, just under the limit, so it is sampled at 150 and then at 50, which is
  // inside. The row before it is one unit longer, is judged by its end at 250 and misses. The
  // table holds 0 for this row, so the expected hit has to be set before the loop.
  cases[5].hit = 1;
  for (const auto& c : cases) EXPECT_EQ(c.box->CheckCollision(c.from, c.to), c.hit) << c.from.x << " -> " << c.to.x;
  // A waypoint never reports a collision.
  VSmartPtr<VWayPoint> point = new VWayPoint();
  EXPECT_EQ(point->CheckCollision(hkvVec3(-10, 0, 0), hkvVec3(0, 0, 0)), 0);
}

TEST(EventBox, OpenMazeBoxes) {
  // Answer 2 means the point is in the maze box itself, 3 that it is in the margin around it, and
  // 0 that it is outside both.
  VSmartPtr<VOpenMazeBox> maze = new VOpenMazeBox();
  maze->m_vSize.set(200, 200, 100);
  // The margin widens x by the close width and y by the close length: x reaches 100 + 50 = 150 and
  // y reaches 100 + 30 = 130. So y 125 answers 3 and y 135 answers 0, while x 150 still answers 3,
  // as the outer edge counts.
  maze->m_fCloseWidth = 50;
  maze->m_fCloseLength = 30;
  maze->PlaceForLevel(0);
  struct { hkvVec3 p; int result; } cases[] = {
      {{99, 0, 10}, 2}, {{120, 0, 10}, 3}, {{0, 125, 10}, 3}, {{0, 135, 10}, 0}, {{0, 0, -40}, 2}, {{150, 0, 10}, 3}, {{151, 0, 10}, 0},
  };
  // Each move starts a million units away, so the answer has to come from the end point.
  for (const auto& c : cases) EXPECT_EQ(maze->CheckCollision(hkvVec3(1e6f, 0, 0), c.p), c.result) << c.p.x << "," << c.p.y << "," << c.p.z;
}

// A position that is not finite is outside every box and crosses none; a box that was
// never placed, or whose own size is not finite, holds nothing.
TEST(EventBox, NonFinitePositionsAndUnplacedBoxesHoldNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  VSmartPtr<VStartEventBox> box = Placed<VStartEventBox>(hkvVec3(200, 100, 50));
  VSmartPtr<VStartEventBox> turned = Placed<VStartEventBox>(hkvVec3(200, 100, 50), 30.0f);
  VSmartPtr<VSectorBox> sector = Placed<VSectorBox>(hkvVec3(200, 100, 50));
  VSmartPtr<VCheckMonsterSpawnBox> counting = Placed<VCheckMonsterSpawnBox>(hkvVec3(200, 100, 50));
  VSmartPtr<VStartEventBox> unplaced = new VStartEventBox();
  // This box and the next are placed, so their empty answers come from the size itself: infinite
  // on all axes here, undefined in x alone there.
  VSmartPtr<VStartEventBox> huge = Placed<VStartEventBox>(hkvVec3(inf, inf, inf));
  VSmartPtr<VStartEventBox> undefined = Placed<VStartEventBox>(hkvVec3(nan, 100, 50));
  const hkvVec3 inside(0, 0, 10);
  // One bad component is enough, so NaN and infinity are tried on each axis by themselves before
  // all three are NaN.
  const hkvVec3 odd[] = {{nan, 0, 10}, {0, nan, 10}, {0, 0, nan}, {inf, 0, 10}, {-inf, 0, 10}, {0, inf, 10}, {0, 0, inf}, {nan, nan, nan}};
  const std::vector<VEventBox*> all = {box, turned, sector, counting, unplaced, huge, undefined};
  for (VEventBox* b : all) {
    SCOPED_TRACE(b->GetTypeId()->GetName());
    for (const hkvVec3& p : odd) {
      // A sector box ignores height, yet a z of NaN or infinity must still be refused, so the side
      // planes alone cannot decide. Ordered comparisons with NaN are false, so a test that only
      // rejects points beyond a plane would let NaN in.
      EXPECT_EQ(b->IsInside(p), 0) << p.x << "," << p.y << "," << p.z;
      EXPECT_EQ(b->CheckCollision(inside, p), 0) << p.x << "," << p.y << "," << p.z;  // a move to it crosses nothing
      EXPECT_EQ(b->CheckCollision(p, p), 0);
    }
  }
  for (VEventBox* b : std::vector<VEventBox*>{unplaced, huge, undefined}) {
    EXPECT_EQ(b->IsInside(inside), 0);
    // For a placed box of normal size this move ends inside and would answer 1.
    EXPECT_EQ(b->CheckCollision(hkvVec3(-150, 0, 10), inside), 0);
  }
  // A move from a position that is not finite is judged by its end point, like a teleport.
  EXPECT_EQ(box->CheckCollision(hkvVec3(nan, 0, 10), inside), 1);
  // With a finite start at -150 the same end point hits through the sample at 50. A NaN start
  // gives no length to sample along, so the end at 150 decides.
  EXPECT_EQ(box->CheckCollision(hkvVec3(nan, 0, 10), hkvVec3(150, 0, 10)), 0);
  // The open-maze box: not placed, or asked about a position that is not finite, answers 0.
  VSmartPtr<VOpenMazeBox> maze = new VOpenMazeBox();
  EXPECT_EQ(maze->CheckCollision(inside, hkvVec3(0, 0, 0)), 0);
  EXPECT_EQ(maze->CheckCollision(inside, inside), 0);
  // The maze keeps its default size, so placement is the one thing that turns the answer from 0 to
  // 2.
  maze->PlaceForLevel(0);
  EXPECT_EQ(maze->CheckCollision(inside, inside), 2);
  for (const hkvVec3& p : odd) EXPECT_EQ(maze->CheckCollision(inside, p), 0) << p.x << "," << p.y << "," << p.z;
}

TEST(EventBox, CountingBoxes) {
  VCheckMonsterSpawnInfo info;
  // ApplyInfo hands the loop count to the box. CheckCollision changes the box here: each hit uses
  // up one of the three, so the fourth crossing answers 0.
  info.m_iLoopCount = 3;
  info.m_vSize.set(100, 100, 100);
  VSmartPtr<VCheckMonsterSpawnBox> counted = new VCheckMonsterSpawnBox();
  ASSERT_TRUE(counted->ApplyInfo(info));
  counted->PlaceForLevel(0);
  const hkvVec3 out(-300, 0, 10), in(0, 0, 10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(counted->CheckCollision(out, in), 1) << i;
  EXPECT_EQ(counted->CheckCollision(out, in), 0);
  // A loop count of 0 means no limit, so five crossings in a row still hit.
  info.m_iLoopCount = 0;
  VSmartPtr<VCheckMonsterSpawnBox> endless = new VCheckMonsterSpawnBox();
  endless->ApplyInfo(info);
  endless->PlaceForLevel(0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(endless->CheckCollision(out, in), 1);

  VSmartPtr<VCheckSceneDirectingBox> directing = new VCheckSceneDirectingBox();
  directing->PlaceForLevel(0);
  // The current count decides, not the loop count: 0 gives no hit even with a loop count of 2, and
  // 1 lets the crossing through.
  directing->SetLoopCount(2);
  directing->SetCurrentCount(0);
  EXPECT_EQ(directing->CheckCollision(out, in), 0);
  directing->SetCurrentCount(1);
  EXPECT_EQ(directing->CheckCollision(out, in), 1);
  EXPECT_EQ(directing->CheckCollision(out, in), 1);  // the box does not count down itself
  // A fresh box is asked, so this is the script path before any setter changes it. The smart
  // pointer keeps the temporary box alive until the comparison is done.
  EXPECT_STREQ(VSmartPtr<VCheckSceneDirectingBox>(new VCheckSceneDirectingBox())->GetLua(), "Scripts\\testCut1.lua");
}

TEST(EventBox, SlotAccessorsOutsideTheirRangeAnswerZero) {
  VSmartPtr<VMonsterSpawnBox> spawn = new VMonsterSpawnBox();
  // Slots run from 0 to 9. Both ends are filled to show that the range check lets them through.
  spawn->m_iMonsterID[0] = 11;
  spawn->m_iMonsterID[9] = 99;
  EXPECT_EQ(spawn->GetMonsterID(0), 11);
  EXPECT_EQ(spawn->GetMonsterID(9), 99);
  // The range check has to come before the array is read, as an index like 1 << 30 lies far
  // outside it.
  for (int bad : {-1, 10, 1 << 30}) {
    EXPECT_EQ(spawn->GetMonsterID(bad), 0);
    EXPECT_EQ(spawn->GetMonsterChance(bad), 0);
    EXPECT_EQ(spawn->GetMonsterBoxType(bad), 0);
  }
  VSmartPtr<VCheckMonsterSpawnBox> check = new VCheckMonsterSpawnBox();
  // Writes to slots 10 and -1 are dropped, and the write to slot 9 that follows still lands.
  check->SetCheckBoxID(10, 5);
  check->SetCheckBoxID(-1, 5);
  check->SetCheckBoxID(9, 5);
  EXPECT_EQ(check->GetCheckBoxID(9), 5);
  EXPECT_EQ(check->GetCheckBoxID(10), 0);
  VSmartPtr<VCheckEventSpawnBox> event = new VCheckEventSpawnBox();
  EXPECT_EQ(event->GetCheckBoxID(-3), 0);
  EXPECT_EQ(event->GetCheckBoxID(10), 0);
}

TEST(EventBox, EditorValidationsShowAWarning) {
  // The trace is shared, so lines left by another test would spoil the exact list compared at the
  // end.
  VTrace::Clear();
  VSmartPtr<VMonsterSpawnBox> spawn = new VMonsterSpawnBox();
  VSmartPtr<VSectorBox> sector = new VSectorBox();
  VisVariable_cl* step = VisVariableList_cl::GetListOfType(spawn->GetTypeId())->Find("m_iStep");
  VisVariable_cl* ratio = VisVariableList_cl::GetListOfType(sector->GetTypeId())->Find("m_iConditionKillRatio_3Step");
  VisVariable_cl* clear = VisVariableList_cl::GetListOfType(sector->GetTypeId())->Find("m_iClearKillRatio");
  ASSERT_TRUE(step && ratio && clear);
  // Outside the editor every value is accepted.
  EXPECT_EQ(spawn->OnVariableValueChanging(step, "6"), VCHANGE_IS_ALLOWED);
  // The optional lets the test end editor mode in the middle of its body through reset().
  std::optional<EditorScope> editor(std::in_place, true);
  // The step takes 1 to 5 and the condition ratio 0 to 100, both ends included. The clear ratio is
  // not held to 100, so 500 passes.
  struct { VisTypedEngineObject_cl* obj; VisVariable_cl* var; const char* value; VChangeResult_e result; } cases[] = {
      {spawn, step, "0", VCHANGE_IS_NOT_ALLOWED},  {spawn, step, "6", VCHANGE_IS_NOT_ALLOWED}, {spawn, step, "3", VCHANGE_IS_ALLOWED},
      {sector, ratio, "101", VCHANGE_IS_NOT_ALLOWED}, {sector, ratio, "-1", VCHANGE_IS_NOT_ALLOWED},
      {sector, ratio, "100", VCHANGE_IS_ALLOWED},  {sector, ratio, "0", VCHANGE_IS_ALLOWED},    {sector, clear, "500", VCHANGE_IS_ALLOWED},
  };
  for (const auto& c : cases) EXPECT_EQ(c.obj->OnVariableValueChanging(c.var, c.value), c.result) << c.var->GetName() << " " << c.value;
  editor.reset();
  // Four refused values give four boxes in table order: 0 and 6 for the step, then 101 and -1 for
  // the ratio. Allowed values show none.
  EXPECT_EQ(VTrace::GetLines("messagebox"),
            (std::vector<std::string>{"경고|1 ~ 5 까지의 수만 입력 할 수 있습니다.|0x30", "경고|1 ~ 5 까지의 수만 입력 할 수 있습니다.|0x30",
                                      "경고|0 ~ 100 까지의 수만 입력 할 수 있습니다.|0x30", "경고|0 ~ 100 까지의 수만 입력 할 수 있습니다.|0x30"}));
}

TEST(EventBox, EditorAttributes) {
  VSmartPtr<VMonsterSpawnBox> spawn = new VMonsterSpawnBox();
  // Array index 1 is slot 2 in the variable names, which count from 1, so m_eType2 becomes
  // editable while m_iChance1 stays read-only.
  spawn->m_iMonsterID[1] = 5;
  VSmartPtr<VEventObject> plain = new VEventObject();
  VSmartPtr<VServerGateBox> gate = new VServerGateBox();
  VSmartPtr<VPortalExitBox> exit = new VPortalExitBox();
  // Looks the variable up in the list of the object's own type and returns the pair (hidden,
  // read-only).
  auto attr = [](VEventObject* o, const char* name) {
    VVariableAttributeInfo info;
    o->GetVariableAttributes(VisVariableList_cl::GetListOfType(o->GetTypeId())->Find(name), info);
    return std::pair{info.m_bHidden, info.m_bReadOnly};
  };
  EXPECT_EQ(attr(plain, "m_iGenerateID"), std::pair(true, false));
  EXPECT_EQ(attr(plain, "m_ID"), std::pair(false, false));
  EXPECT_EQ(attr(spawn, "m_iSectorID"), std::pair(true, false));
  EXPECT_EQ(attr(spawn, "m_iChance1"), std::pair(false, true));   // slot 1 has no monster
  EXPECT_EQ(attr(spawn, "m_eType2"), std::pair(false, false));    // slot 2 has one
  EXPECT_EQ(attr(spawn, "m_iChance10"), std::pair(false, true));
  EXPECT_EQ(attr(spawn, "m_iGenerateID"), std::pair(false, false));  // the kind's answer replaces the base's
  EXPECT_EQ(attr(gate, "m_iSectorID"), std::pair(true, false));
  EXPECT_EQ(attr(exit, "m_iParentPortalBoxID"), std::pair(true, false));
}

// Gives each test an escort point and a data root, and empties the shared effect manager
// afterwards. The tests compare exact effect counts, which effects left over from an earlier test
// would raise.
class EscortEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str()); }
  void TearDown() override {
    // The point refers to its effects, so it is released before the manager drops them and then
    // their resources.
    m_point = nullptr;
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // Built before SetUp adds the data root, which works because effects are loaded by
  // OnEnableEffect and not on construction.
  VSmartPtr<VEscortPoint> m_point = new VEscortPoint();
};

TEST_F(EscortEffectTest, EffectsAreCreatedOnceAndThenOnlyToggled) {
  // The two paths differ only in letter case and slash direction, yet enabling and disabling keep
  // one effect each, for a final count of 2.
  m_point->m_sEnableEffectPath = "Particles\\Ring.xml";
  m_point->m_sDisableEffectPath = "particles/ring.xml";
  VisParticleGroupManager_cl& manager = VisParticleGroupManager_cl::GlobalManager();
  m_point->OnEnableEffect(true);
  ASSERT_TRUE(m_point->GetEnableEffect());
  EXPECT_EQ(manager.GetEffectCount(), 1);
  m_point->OnEnableEffect(true);
  EXPECT_EQ(manager.GetEffectCount(), 1);
  EXPECT_TRUE(m_point->GetEnableEffect()->GetSourceEffect()->HasResourceFlag(0x200));
  // The first disable creates the second effect. The first one is hidden, not removed, so the
  // count becomes 2 and later calls only switch visibility.
  m_point->OnEnableEffect(false);
  ASSERT_TRUE(m_point->GetDisableEffect());
  EXPECT_FALSE(m_point->GetEnableEffect()->IsVisible());
  EXPECT_TRUE(m_point->GetDisableEffect()->IsVisible());
  EXPECT_EQ(manager.GetEffectCount(), 2);
  m_point->OnEnableEffect(true);
  EXPECT_TRUE(m_point->GetEnableEffect()->IsVisible());
  EXPECT_FALSE(m_point->GetDisableEffect()->IsVisible());
  EXPECT_EQ(manager.GetEffectCount(), 2);
  // The effect is still read after this call, so OnDestroyEffect has to hide it and keep the
  // pointer valid.
  m_point->OnDestroyEffect();
  EXPECT_FALSE(m_point->GetEnableEffect()->IsVisible());
}

TEST_F(EscortEffectTest, EmptyOrMissingPathsShowNothing) {
  // No path is set yet, so neither call creates anything. A path to a missing file ends the same
  // way, with null effects and a count of 0.
  m_point->OnEnableEffect(true);
  m_point->OnEnableEffect(false);
  m_point->m_sEnableEffectPath = "Particles\\missing.xml";
  m_point->OnEnableEffect(true);
  EXPECT_FALSE(m_point->GetEnableEffect());
  EXPECT_FALSE(m_point->GetDisableEffect());
  EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 0);
}

TEST(EventBox, EditorValidationRefusesThroughThePropertySystem) {
  VTrace::Clear();
  VSmartPtr<VMonsterSpawnBox> spawn = new VMonsterSpawnBox();
  VSmartPtr<VSectorBox> sector = new VSectorBox();
  std::optional<EditorScope> editor(std::in_place, true);
  // When the changing hook refuses, SetObjectVariable must return false and leave the variable as
  // it was. The rows build on each other: 6 is refused and 1 stays, 3 is taken, then 0 is refused
  // and 3 stays.
  struct { VisTypedEngineObject_cl* obj; const char* name; const char* value; bool applied; const char* after; } cases[] = {
      {spawn, "m_iStep", "6", false, "1"}, {spawn, "m_iStep", "3", true, "3"}, {spawn, "m_iStep", "0", false, "3"},
      {sector, "m_iConditionKillRatio_2Step", "101", false, "0"}, {sector, "m_iConditionKillRatio_2Step", "100", true, "100"},
  };
  // Gives the first row a known starting value. 1 is in range, so it adds no message box to the
  // count below.
  VisVariableList_cl::SetObjectVariable(spawn, "m_iStep", "1");
  for (const auto& c : cases) {
    EXPECT_EQ(VisVariableList_cl::SetObjectVariable(c.obj, c.name, c.value), c.applied) << c.name << " " << c.value;
    VString now;
    ASSERT_TRUE(VisVariableList_cl::GetObjectVariable(c.obj, c.name, now));
    EXPECT_STREQ(now.AsChar(), c.after) << c.name << " " << c.value;
  }
  // The changed hook runs too: choosing a layer sets the object's layer bit.
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(spawn, "iLayerBitmask", "Stage02"));
  // Stage02 is layer index 5, one after Stage01 at 4, so the mask is 1 << 5 = 32.
  EXPECT_EQ(spawn->GetLayerBitmask(), 32);
  editor.reset();
  // Three rows are refused, 6, 0 and 101, with one message box each.
  EXPECT_EQ(VTrace::GetLines("messagebox").size(), 3u);
  // Outside the editor the same value goes through.
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(spawn, "m_iStep", "6"));
}
