// Batch saving in the editor: identifiers, duplicate refusals, sector planes and
// sectors, portal-exit parents, the points' corners and the written file.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VPortalExitBox.h"
#include "EventObjects/VPortalExitBoxInfo.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VServerGateBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "EventObjects/VEscortPoint.h"
#include "Base/VTrace.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/TempDir.h"
#include "Support/XmlLint.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// Runs SaveBatch on a live scene manager, with a temporary directory as data root and the editor
// flag on. Tests place entities, save, then check the return value (1 saved, 0 refused), the
// traced message boxes, the entities' own fields and the file on disk.
class SaveBatchTest : public ::testing::Test {
 protected:
  // Declared before m_dir, so it is constructed first and destroyed last, after TearDown has run
  // and the directory object is gone.
  SceneManagerStateScope m_SceneState;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_dir.Path().c_str());
    Vision::Editor.SetInEditor(true);
    SM()->Init();
    VTrace::Clear();
  }
  void TearDown() override {
    SM()->Destroy();
    Vision::Game.DisposeAllEntities();
    Vision::Editor.SetInEditor(false);
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // An object placed in the editor on a layer (its index: 0 Common, 1 Normal, ...).
  template <class T>
  static T* Place(const char* cls, int id, int layer, const hkvVec3& pos = hkvVec3(0, 0, 0)) {
    // The cast is unchecked, so cls must name T or a class derived from it.
    T* o = static_cast<T*>(Vision::Game.CreateEntity(cls, pos));
    o->m_ID = id;
    o->iLayerBitmask = layer;
    // Clearing every bit first leaves exactly one layer, so the lowest layer is the one asked for:
    // layer 3 ends with the mask 8. iLayerBitmask above takes the index, not a mask.
    o->RemoveLayerBitmask(-1);
    o->SetLayerBitmask(1 << layer);
    return o;
  }
  static std::vector<std::string> Boxes() { return VTrace::GetLines("messagebox"); }
  bool Saved(const char* name) const { return std::filesystem::exists(m_dir.File(std::string(name) + ".vbatch")); }
  // Checks the saved text twice, as XML and through the batch reader, and returns the table keyed
  // by generated identifier. EXPECT is used because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  VEventInfoTable ReadBack(const char* name) const {
    const std::string text = TempDir::Read(m_dir.File(std::string(name) + ".vbatch"));
    std::string complaint;
    EXPECT_TRUE(XmllintAccepts(text, &complaint)) << complaint;
    VEventInfoTable table;
    EXPECT_TRUE(VEventBatchReader::ReadText(text.data(), text.size(), table));
    return table;
  }
  TempDir m_dir;
};

TEST_F(SaveBatchTest, IdentifiersByLowestLayerAndTheWrittenFile) {
  struct Case {
    // The expected identifier is layer * 100000 + id: layer 4 with id 13 gives 400013, while layer
    // 0 leaves 14 as it is.
    int layer, id, expected;
  } cases[] = {{1, 12, 100012}, {4, 13, 400013}, {0, 14, 14}, {28, 15, 2800015}};
  std::vector<VEventObject*> objects;
  for (const Case& c : cases) objects.push_back(Place<VStartEventBox>("VStartEventBox", c.id, c.layer));
  VWayPoint* point = Place<VWayPoint>("VWayPoint", 16, 2, hkvVec3(10, 20, 30));
  // Saved with a backslash and read back below with a forward slash; both must reach the same
  // file.
  ASSERT_EQ(SM()->SaveBatch("Maps\\Saved"), 1);
  EXPECT_TRUE(Boxes().empty());
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(objects[i]->GetGenerateID(), cases[i].expected) << cases[i].id;
  EXPECT_EQ(point->GetGenerateID(), 200016);
  const VEventInfoTable table = ReadBack("Maps/Saved");
  ASSERT_EQ(table.size(), 5u);
  for (const Case& c : cases) {
    ASSERT_TRUE(table.count(c.expected));
    // The key is the generated identifier, but the record keeps the placed one: key 100012 holds
    // m_ID 12.
    EXPECT_EQ(table.at(c.expected)->m_ID, c.id);
  }
  // Points are saved with both corners at their position.
  const VEventObjectInfo& p = *table.at(200016);
  EXPECT_EQ(p.m_vPosTopLeft, hkvVec3(10, 20, 30));
  EXPECT_EQ(p.m_vPosBottomRight, hkvVec3(10, 20, 30));
  EXPECT_EQ(point->GetTopLeft(), point->GetBottomRight());
  // An extension already given is not added twice.
  ASSERT_EQ(SM()->SaveBatch("Again.vbatch"), 1);
  // Saved() appends .vbatch itself, so a file named Again.vbatch.vbatch would fail here.
  EXPECT_TRUE(Saved("Again"));
}

// Generated identifiers are what must be unique: 12 on layers 0 and 1 becomes 12 and 100012 and
// passes. The message still quotes m_ID. In the "two boxes" case a point shares the identifier
// too, yet only the clash between the boxes is reported.
TEST_F(SaveBatchTest, DuplicatesAreRefusedWithTheFirstHitInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int, int>> objects;  // class, m_ID, layer index
    const char* message;                                     // null: saved
  } cases[] = {
      {"common and normal differ", {{"VStartEventBox", 12, 0}, {"VPortalBox", 12, 1}}, nullptr},
      {"two boxes", {{"VStartEventBox", 12, 1}, {"VWayPoint", 12, 1}, {"VPortalBox", 12, 1}},
       "|VEventBox(VStartEventBox, VPortalBox) ID(12)가 2개 이상입니다.|0x0"},
      {"box and point", {{"VStartEventBox", 7, 0}, {"VStartEventBox", 12, 2}, {"VEscortPoint", 12, 2}},
       "|VEventBox(VStartEventBox)와 VEventPoint(VEscortPoint)의 ID(12)가 중복 됩니다.|0x0"},
      {"two points", {{"VStartEventBox", 7, 0}, {"VWayPoint", 9, 3}, {"VEscortPoint", 9, 3}}, "|ID(9)가 2개 이상입니다.|0x0"},
      {"same m_ID, different layers", {{"VWayPoint", 9, 3}, {"VWayPoint", 9, 4}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The manager is not initialised again between cases, so disposing the entities must also take
    // them out of its lists, or objects of the previous case would count as duplicates.
    Vision::Game.DisposeAllEntities();
    VTrace::Clear();
    // An earlier case that saved leaves this file behind, which would make the Saved check of a
    // refused case fail.
    std::filesystem::remove(m_dir.File("Dup.vbatch"));
    for (const auto& [cls, id, layer] : c.objects) Place<VEventObject>(cls, id, layer);
    const int saved = SM()->SaveBatch("Dup");
    if (!c.message) {
      EXPECT_EQ(saved, 1);
      EXPECT_TRUE(Boxes().empty());
      continue;
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    EXPECT_FALSE(Saved("Dup"));
    // The identifiers of the first step stay.
    for (const auto& list : {SM()->GetEventBoxList(), SM()->GetEventPointList()})
      for (VEventObject* o : list) EXPECT_EQ(o->GetGenerateID(), o->GetID() + 100000 * o->iLayerBitmask);
  }
}

TEST_F(SaveBatchTest, AnIdentifierThatDoesNotFitIsRefused) {
  // On layer 1 this would become 2147483642 + 100000 = 2147583642, above the 32-bit maximum of
  // 2147483647.
  VStartEventBox* box = Place<VStartEventBox>("VStartEventBox", INT_MAX - 5, 1);
  EXPECT_EQ(SM()->SaveBatch("Big"), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("does not fit 32 bits"), std::string::npos);
  EXPECT_EQ(box->GetGenerateID(), -1);  // untouched
  EXPECT_FALSE(Saved("Big"));
}

TEST_F(SaveBatchTest, SectorsOfSpawnAndGateBoxes) {
  VSectorBox* normalSector = Place<VSectorBox>("VSectorBox", 1, 1, hkvVec3(0, 0, 0));
  VSectorBox* commonSector = Place<VSectorBox>("VSectorBox", 2, 0, hkvVec3(1000, 0, 0));
  normalSector->SetSize(hkvVec3(500, 500, 10));
  commonSector->SetSize(hkvVec3(500, 500, 10));
  // Placed where it stands now: the planes follow the entity moved after placing.
  commonSector->SetPosition(hkvVec3(2000, 0, 0));
  // Both spawn boxes are on layer 3. The one over the layer 1 sector finds none, while the one
  // over the Common sector gets its id, 2.
  VMonsterSpawnBox* expertInNormal = Place<VMonsterSpawnBox>("VMonsterSpawnBox", 10, 3, hkvVec3(0, 0, 400));
  VMonsterSpawnBox* expertInCommon = Place<VMonsterSpawnBox>("VMonsterSpawnBox", 11, 3, hkvVec3(2100, 0, 0));
  VServerGateBox* gate = Place<VServerGateBox>("VServerGateBox", 12, 1, hkvVec3(10, 10, 0));
  VServerGateBox* lostGate = Place<VServerGateBox>("VServerGateBox", 13, 1, hkvVec3(5000, 0, 0));
  // A stale value, planted to show that a failed search resets the sector to 0 instead of keeping
  // it.
  expertInNormal->SetSectorID(77);
  // The search goes on after a failure, so one save reports both boxes, and the sectors that were
  // found are assigned although nothing is written.
  EXPECT_EQ(SM()->SaveBatch("Sectors"), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|몬스터 박스(10)의 Sector ID를 찾을 수 없습니다.|0x0",
                                              "|서버 게이트 박스(13)의 Sector ID를 찾을 수 없습니다.|0x0"}));
  EXPECT_EQ(expertInNormal->GetSectorID(), 0);
  EXPECT_EQ(expertInCommon->GetSectorID(), 2);
  EXPECT_EQ(gate->GetSectorID(), 1);  // height is not tested
  EXPECT_EQ(lostGate->GetSectorID(), 0);
  EXPECT_FALSE(Saved("Sectors"));
  // Placed inside, the save goes through and the file carries the sector ids.
  expertInNormal->SetPosition(hkvVec3(2000, 100, 0));
  lostGate->SetPosition(hkvVec3(-100, 0, 0));
  // Drops the two messages of the refused save, so that the next check sees only the second one.
  VTrace::Clear();
  ASSERT_EQ(SM()->SaveBatch("Sectors"), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(expertInNormal->GetSectorID(), 2);
  EXPECT_EQ(expertInNormal->GetPos(), hkvVec3(2000, 100, 0));
}

TEST_F(SaveBatchTest, PortalExitsTakeTheirPortal) {
  VPortalBox* first = Place<VPortalBox>("VPortalBox", 5, 0);
  VPortalBox* second = Place<VPortalBox>("VPortalBox", 6, 0);
  VPortalExitBox* exit = Place<VPortalExitBox>("VPortalExitBox", 30, 0);
  VPortalExitBox* other = Place<VPortalExitBox>("VPortalExitBox", 31, 0);
  // m_iJump holds the id of the exit a portal leads to. Both portals name 30, so the parent ends
  // as 6, not 5.
  first->m_iJump = 30;
  second->m_iJump = 30;  // a later portal overwrites an earlier one
  // No portal jumps to 31, so this value must survive the save, unlike a sector id that is not
  // found.
  other->SetParentPortalID(99);
  ASSERT_EQ(SM()->SaveBatch("Portals"), 1);
  EXPECT_EQ(exit->GetParentPortalID(), 6);
  EXPECT_EQ(other->GetParentPortalID(), 99);
  const VEventInfoTable table = ReadBack("Portals");
  ASSERT_TRUE(table.count(30));
  EXPECT_EQ(static_cast<const VPortalExitBoxInfo&>(*table.at(30)).m_iParentPortalBoxID, 6);
}

TEST_F(SaveBatchTest, ANameTooLongWritesNothing) {
  Place<VStartEventBox>("VStartEventBox", 1, 0);
  // With its extension the name would be 260 characters: a cut name could name another file.
  const std::string tooLong = std::string(200, 'b') + "\\" + std::string(52, 'c');
  // The directory exists beforehand, so the refusal cannot come from a missing path, and a file
  // written under a shortened name would show up in it.
  std::filesystem::create_directories(m_dir.File(std::string(200, 'b')));
  EXPECT_EQ(SM()->SaveBatch(tooLong.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.File(std::string(200, 'b'))));
  const std::string fits = std::string(200, 'b') + "\\" + std::string(51, 'c');  // 259 with ".vbatch"
  // The same scene with a name one character shorter is saved, which pins the limit: 200 + 1 + 51
  // + 7 = 259.
  EXPECT_EQ(SM()->SaveBatch(fits.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(m_dir.File(std::string(200, 'b') + "/" + std::string(51, 'c') + ".vbatch")));
  // A file the file system refuses answers 0.
  EXPECT_EQ(SM()->SaveBatch(""), 0);
}
}  // namespace
