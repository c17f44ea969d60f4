#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VModule.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EventObjects/EventLogCapture.h"
#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VCheckSceneDirectingBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VOpenMazeBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/VLuaCallData.h"
#include "Plugin/VMazeGUICallData.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "EventObjects/VEventBatchWriter.h"
#include "Support/TempDir.h"
#include "Support/XmlLint.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/EngineScopes.h"
#include "Base/VOnExit.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// One object element of a batch file: kind ("boxtype"/"pointtype"), type name and property elements.
struct Obj {
  bool box;
  const char* type;  // "OpenMaze", "Way", ...
  int id;
  const char* layer;
  std::vector<std::pair<std::string, std::string>> fields;
};

int LayerIndex(const char* layer) { return FindEventLayerIndex(layer); }

std::string ObjectXml(const Obj& o) {
  const std::string tag = o.box ? "B" : "P";
  std::string s = "<" + tag + (o.box ? " boxtype=\"eEventBoxType_" : " pointtype=\"eEventPointType_") + o.type + "\">";
  auto field = [&](const std::string& name, const std::string& value) { s += "<" + name + " value=\"" + value + "\"/>"; };
  field("m_ID", std::to_string(o.id));
  field("m_iGenerateID", std::to_string(o.id + 100000 * std::max(0, LayerIndex(o.layer))));
  field("iLayerBitmask", o.layer);
  field("m_vPosTopLeft", "-100,-50,0");
  field("m_vPosBottomRight", "100,50,100");
  field("m_vSize", "200,100,100");
  for (const auto& f : o.fields) field(f.first, f.second);
  return s + "</" + tag + ">";
}

std::string BatchXml(const std::vector<Obj>& objects) {
  std::string boxes, points;
  for (const Obj& o : objects) (o.box ? boxes : points) += ObjectXml(o);
  return "<root><Batchs eventtype=\"EventBox\">" + boxes + "</Batchs><Batchs eventtype=\"EventPoint\">" + points + "</Batchs></root>";
}

// Records every contact callback: data class, box identifier and type, enter, GUI, script.
struct ContactHost : IVisCallbackHandler_cl {
  struct Contact {
    std::string kind;
    int id, type, enter, gui;
    std::string lua;
  };
  std::vector<Contact> contacts;
  ContactHost() { VQuenvarelSceneManager::OnCollisionEventObjectCallBack.RegisterCallback(this); }
  ~ContactHost() override { VQuenvarelSceneManager::OnCollisionEventObjectCallBack.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    EXPECT_EQ(d->m_pSender, &VQuenvarelSceneManager::OnCollisionEventObjectCallBack);
    auto* data = static_cast<VEventObjectCallData*>(d);
    const auto* box = static_cast<const VEventBox*>(data->GetEventObject());
    Contact c{"VEventObjectCallData", box->GetID(), box->GetType(), data->IsEnter(), 0, ""};
    if (auto* maze = dynamic_cast<VMazeGUICallData*>(d)) {
      c.kind = "VMazeGUICallData";
      c.gui = maze->GetGUI();
    } else if (auto* lua = dynamic_cast<VLuaCallData*>(d)) {
      c.kind = "VLuaCallData";
      c.lua = lua->GetLua();
    }
    contacts.push_back(c);
  }
};

class EventSceneTest : public ::testing::Test {
 protected:
  SceneManagerStateScope m_SceneState;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_dir.Path().c_str());
    SM()->Init();
  }
  void TearDown() override {
    SM()->Destroy();
    Vision::Game.DisposeAllEntities();
    Vision::Editor.SetInEditor(false);
    VFileAccessManager::GetInstance().ClearDataRoots();
    Vision::Renderer.GetFrameRecord().Clear();  // the editor's markers drawn by hand
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(m_dir.File(name), std::ios::binary);
    out << text;
  }
  // Identifiers (m_ID, unique identifier) of a list, in list order.
  static std::vector<std::pair<int, int>> Ids(const std::vector<VEventObject*>& list) {
    std::vector<std::pair<int, int>> ids;
    for (VEventObject* o : list) ids.emplace_back(o->GetID(), o->GetGenerateID());
    return ids;
  }
  // A snapshot of every list of the scene manager.
  std::vector<std::vector<VEventObject*>> Lists() const {
    std::vector<std::vector<VEventObject*>> lists = {SM()->GetEventBoxList(), SM()->GetEventPointList()};
    for (int t = 0; t < VQuenvarelSceneManager::EVENT_BOX_TYPE_COUNT; ++t) lists.push_back(SM()->GetSortedEventBoxList(t));
    for (int t = 0; t < VQuenvarelSceneManager::EVENT_POINT_TYPE_COUNT; ++t) lists.push_back(SM()->GetSortedEventPointList(t));
    return lists;
  }
  // An event object placed in the editor on the Common layer and shown.
  static VEventObject* MakeShown(const char* cls, int id, const hkvVec3& pos) {
    auto* o = static_cast<VEventObject*>(Vision::Game.CreateEntity(cls, pos));
    o->m_ID = id;
    o->SetLayerBitmask(1);
    o->SetVisibleBitmask(0xFFFFFFFFu);
    return o;
  }
  // A level batch across several layers.
  void WriteSample() {
    Write("Level.vbatch",
          BatchXml({{true, "Start", 15, "Common", {}},
                    {true, "Start", 16, "Normal", {}},
                    {true, "OpenMaze", 3, "VeryHard", {{"m_iGUI", "42"}}},
                    {true, "CheckSceneDirecting", 4, "Common", {{"m_szLua", "Directing_04()"}, {"m_iLoopCount", "0"}}},
                    {true, "Start", 7, "Common", {}},
                    {true, "Start", 7, "Stage02", {}},
                    {false, "Way", 5, "Common", {{"m_iNextPoint", "6"}}},
                    {false, "Escort", 6, "VeryHard", {}},
                    {false, "Count", 8, "Common", {}}}));
  }

  TempDir m_dir;
  EventLogCapture m_log;
};
}  // namespace

TEST_F(EventSceneTest, LoadBatchPlacesTheLevelsObjectsWithTheirIdentifiers) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 2, 4 | 32), 1);  // VeryHard and Stage02
  // Common and VeryHard records; the Normal box 16 is not on the mask; m_ID 7 once (Stage02 wins); Count points make nothing.
  EXPECT_EQ(Ids(SM()->GetEventBoxList()),
            (std::vector<std::pair<int, int>>{{3, 300003}, {4, 300004}, {7, 300007}, {15, 300015}}));
  EXPECT_EQ(Ids(SM()->GetEventPointList()), (std::vector<std::pair<int, int>>{{5, 300005}, {6, 300006}}));
  EXPECT_EQ(SM()->GetEventObjectCount(), 6);
  EXPECT_EQ(SM()->GetSortedEventBoxList(eEventBoxType_Start).size(), 2u);
  ASSERT_EQ(SM()->GetSortedEventBoxList(eEventBoxType_OpenMaze).size(), 1u);
  EXPECT_TRUE(SM()->GetSortedEventBoxList(eEventBoxType_OpenMaze)[0]->IsOfType(V_RUNTIME_CLASS(VOpenMazeBox)));
  EXPECT_EQ(static_cast<VOpenMazeBox*>(SM()->GetSortedEventBoxList(3)[0])->GetGUI(), 42);
  ASSERT_EQ(SM()->GetSortedEventPointList(eEventPointType_Escort).size(), 1u);
  EXPECT_TRUE(SM()->GetSortedEventPointList(1)[0]->IsOfType(V_RUNTIME_CLASS(VEscortPoint)));
  EXPECT_TRUE(SM()->GetSortedEventBoxList(-1).empty());
  EXPECT_TRUE(SM()->GetSortedEventBoxList(21).empty());
  // The entities are placed, hidden and carry the record's data.
  VEventObject* start = SM()->SearchEventBoxID(15);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->GetPosition(), hkvVec3(0, 0, 0));
  EXPECT_EQ(start->GetVisibleBitmask(), 0u);
  EXPECT_STREQ(start->GetMeshFileName(), "System\\EventBox.model");
  EXPECT_EQ(SM()->GetEventObjectResourceCount(), 1);
  // Every record of the file with a negative mask; records sharing m_ID share the identifier.
  ASSERT_EQ(SM()->LoadBatch("Level", 0, -1), 1);
  EXPECT_EQ(SM()->GetEventBoxList().size(), 4u + 6u);
  int sevens = 0;
  for (VEventObject* o : SM()->GetEventBoxList()) sevens += o->GetGenerateID() == 100007 ? 1 : 0;
  EXPECT_EQ(sevens, 2);
}

TEST_F(EventSceneTest, SearchesByIdentifierAndUniqueIdentifier) {
  Write("Search.vbatch", BatchXml({{true, "Start", 100000, "Common", {}},
                                   {true, "Start", 1, "Common", {}},
                                   {true, "Start", 1, "Normal", {}},
                                   {false, "Way", 5, "Common", {}},
                                   {false, "Escort", 5, "Normal", {}}}));
  ASSERT_EQ(SM()->LoadBatch("Search", 0, -1), 1);
  const auto& boxes = SM()->GetEventBoxList();
  ASSERT_EQ(boxes.size(), 3u);
  struct { int id; int expectedID; int expectedGenerateID; } boxCases[] = {
      {100000, 100000, 200000},  // up to 100000: the designer identifier
      {100001, 1, 100001},       // above: the unique identifier (both m_ID 1 boxes have it; the first listed answers)
      {1, 1, 100001},
      {200000, 100000, 200000},
  };
  for (const auto& c : boxCases) {
    VEventBox* found = SM()->SearchEventBoxID(c.id);
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(found->GetID(), c.expectedID) << c.id;
    EXPECT_EQ(found->GetGenerateID(), c.expectedGenerateID) << c.id;
  }
  // First match in list order, as walking the list would answer.
  VEventObject* firstOne = nullptr;
  for (VEventObject* o : boxes)
    if (o->GetID() == 1 && !firstOne) firstOne = o;
  EXPECT_EQ(SM()->SearchEventBoxID(1), firstOne);
  EXPECT_EQ(SM()->SearchEventBoxIDByLevel(1, 0), firstOne);
  EXPECT_EQ(SM()->SearchEventPointIDByLevel(5, 0), SM()->GetEventPointList()[0]);
  EXPECT_EQ(SM()->SearchEventPointID(5), SM()->GetEventPointList()[0]);

  // Misses log at level 0 and answer null; identifiers that leave 32 bits find nothing.
  m_log.Clear();
  EXPECT_EQ(SM()->SearchEventBoxID(99), nullptr);
  EXPECT_EQ(SM()->SearchEventBoxIDByLevel(1, 3), nullptr);
  EXPECT_EQ(SM()->SearchEventBoxIDByLevel(INT_MAX, 27), nullptr);
  EXPECT_EQ(SM()->SearchEventPointID(6), nullptr);
  EXPECT_EQ(SM()->SearchEventPointIDByLevel(5, 1), nullptr);
  EXPECT_TRUE(m_log.Contains("SearchEventBoxID : VEventBox(99) is not exist."));
  EXPECT_TRUE(m_log.Contains("VEventBox(1) is empty."));
  EXPECT_TRUE(m_log.Contains("VEventPoint(6) is empty."));
  EXPECT_TRUE(m_log.Contains("VEventPoint(5) is empty."));

  // A listed object whose identifier changes is found under the new one only.
  VEventBox* box = SM()->SearchEventBoxID(100000);
  ASSERT_NE(box, nullptr);  // the host may let go of the batches at the lines of the misses above
  box->SetGenerateID(777777);
  EXPECT_EQ(SM()->SearchEventBoxID(777777), box);
  EXPECT_EQ(SM()->SearchEventBoxID(200000), nullptr);
  // Written behind the lists' back: the stale entry is not answered.
  box->m_iGenerateID = 888888;
  EXPECT_EQ(SM()->SearchEventBoxID(777777), nullptr);
  EXPECT_EQ(SM()->SearchEventBoxID(888888), box);
}

// Whatever wrote an identifier field before, a search answers the first object in list
// order that carries it.
TEST_F(EventSceneTest, SearchesFollowEveryWriteToTheIdentifierFields) {
  Write("Ids.vbatch", BatchXml({{true, "Start", 7, "Common", {}},
                                {true, "Start", 5, "Common", {}},
                                {true, "Start", 9, "Common", {}},
                                {false, "Way", 3, "Common", {}},
                                {false, "Way", 4, "Common", {}}}));
  ASSERT_EQ(SM()->LoadBatch("Ids", 0, 0), 1);
  const auto& boxes = SM()->GetEventBoxList();
  const auto& points = SM()->GetEventPointList();
  ASSERT_EQ(boxes.size(), 3u);
  ASSERT_EQ(points.size(), 2u);
  VEventObject *a = boxes[0], *b = boxes[1], *c = boxes[2];  // in list order: 5, 7, 9
  ASSERT_EQ(a->GetID(), 5);
  EXPECT_EQ(SM()->SearchEventBoxID(7), b);  // the index is warm

  // Written directly: found at once, and no longer under the old identifier.
  c->m_ID = 555;
  EXPECT_EQ(SM()->SearchEventBoxID(555), c);
  EXPECT_EQ(SM()->SearchEventBoxID(9), nullptr);
  // An earlier object takes the identifier of a later one: the earlier one answers.
  a->m_ID = 7;
  EXPECT_EQ(SM()->SearchEventBoxID(7), a);
  a->m_ID = 5;
  EXPECT_EQ(SM()->SearchEventBoxID(7), b);
  b->m_ID = 5;  // two objects carry it: the first in the lists answers
  EXPECT_EQ(SM()->SearchEventBoxID(5), a);
  a->m_ID = 8;
  EXPECT_EQ(SM()->SearchEventBoxID(5), b);
  // Unique identifiers alike, also by level.
  c->m_iGenerateID = 100008;
  EXPECT_EQ(SM()->SearchEventBoxID(100008), c);
  a->SetGenerateID(100008);
  EXPECT_EQ(SM()->SearchEventBoxID(100008), a);
  EXPECT_EQ(SM()->SearchEventBoxIDByLevel(8, 0), a);
  a->SetGenerateID(1);
  EXPECT_EQ(SM()->SearchEventBoxIDByLevel(8, 0), c);
  // Points alike.
  points[1]->m_ID = 3;
  EXPECT_EQ(SM()->SearchEventPointID(3), points[0]);
  points[0]->m_ID = 6;
  EXPECT_EQ(SM()->SearchEventPointID(3), points[1]);
  points[0]->m_iGenerateID = points[1]->GetGenerateID();
  EXPECT_EQ(SM()->SearchEventPointIDByLevel(4, 0), points[0]);

  // Written in place by the property system, which tells nobody: the walk finds it.
  const VisVariableList_cl* list = VisVariableList_cl::GetListOfType(c->GetTypeId());
  ASSERT_TRUE(list->Find("m_ID")->SetValue(c, "77"));
  EXPECT_EQ(SM()->SearchEventBoxID(77), c);
  EXPECT_EQ(SM()->SearchEventBoxID(555), nullptr);
  ASSERT_TRUE(list->Find("m_ID")->SetValue(c, "5"));
  EXPECT_EQ(SM()->SearchEventBoxID(5), b);
  ASSERT_TRUE(list->Find("m_ID")->SetValue(a, "5"));
  EXPECT_EQ(SM()->SearchEventBoxID(5), b);  // a hit that still holds its identifier is answered
  EXPECT_EQ(SM()->SearchEventBoxID(8), nullptr);
  EXPECT_EQ(SM()->SearchEventBoxID(5), a);  // the walk of the miss repaired the index
  // An edit through the editor's property path is heard at once.
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(b, "m_ID", "42"));
  EXPECT_EQ(SM()->SearchEventBoxID(42), b);
}

TEST_F(EventSceneTest, ContactCallbackDataClassByBoxType) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 1, 4), 1);
  ContactHost host;
  int32_t entering = 1, leaving = 0;
  SM()->OnAfterCollisionedEventObject(*SM()->SearchEventBoxID(3), &entering);
  SM()->OnAfterCollisionedEventObject(*SM()->SearchEventBoxID(4), &entering);
  SM()->OnAfterCollisionedEventObject(*SM()->SearchEventBoxID(15), &leaving);
  SM()->OnAfterCollisionedEventObject(*SM()->SearchEventBoxID(7), nullptr);  // a null enter reads as 0
  SM()->OnAfterCollisionedEventObject(*SM()->SearchEventPointID(5), &entering);  // points raise nothing
  ASSERT_EQ(host.contacts.size(), 4u);
  struct { const char* kind; int id, type, enter, gui; const char* lua; } expected[] = {
      {"VMazeGUICallData", 3, 3, 1, 42, ""},
      {"VLuaCallData", 4, 4, 1, 0, "Directing_04()"},
      {"VEventObjectCallData", 15, 0, 0, 0, ""},
      {"VEventObjectCallData", 7, 0, 0, 0, ""},
  };
  for (size_t i = 0; i < host.contacts.size(); ++i) {
    const auto& c = host.contacts[i];
    EXPECT_EQ(c.kind, expected[i].kind) << i;
    EXPECT_EQ(c.id, expected[i].id) << i;
    EXPECT_EQ(c.type, expected[i].type) << i;
    EXPECT_EQ(c.enter, expected[i].enter) << i;
    EXPECT_EQ(c.gui, expected[i].gui) << i;
    EXPECT_EQ(c.lua, expected[i].lua) << i;
  }
  // A plain event object that calls itself a box is no box.
  VSmartPtr<VEventObject> fake = new VEventObject(eEventObjectType_Box);
  SM()->OnAfterCollisionedEventObject(*fake, &entering);
  EXPECT_EQ(host.contacts.size(), 4u);
}

TEST_F(EventSceneTest, WalkingThroughTheBoxesReportsEachEntry) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 0, 0), 1);  // Common only
  ContactHost host;
  // The boxes of the sample all span (-100..100, -50..50, 0..100); a walk along x at z 10.
  hkvVec3 prev(-400, 0, 10);
  for (float x = -300; x <= 300; x += 150) {
    hkvVec3 cur(x, 0, 10);
    for (VEventObject* o : SM()->GetEventBoxList()) {
      int enter = o->CheckCollision(prev, cur);
      if (enter) SM()->OnAfterCollisionedEventObject(*o, &enter);
    }
    prev = cur;
  }
  // The step ending at 0 is inside; the step to 150 ends outside but its sample 100 behind (50) is
  // inside; the other steps miss. Each Common box (4, 7, 15 in list order) reports twice.
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& c : host.contacts) seen.emplace_back(c.kind, c.id);
  const std::vector<std::pair<std::string, int>> once = {{"VLuaCallData", 4}, {"VEventObjectCallData", 7}, {"VEventObjectCallData", 15}};
  std::vector<std::pair<std::string, int>> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(seen, twice);
  for (const auto& c : host.contacts) EXPECT_EQ(c.enter, 1);
}

TEST_F(EventSceneTest, AFailedLoadLeavesTheSceneAsItWas) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 2, 4), 1);
  const auto before = Lists();
  const int entities = Vision::Game.GetEntityCount();
  Write("Broken.vbatch", "<root><Batchs eventtype=\"EventBox\"><B boxtype=\"eEventBoxType_Start\">");
  Write("Empty.vbatch", "");
  struct { const char* file; int level; const char* log; } cases[] = {
      {"Missing", 2, "could not be read"},
      {"Broken", 2, "could not be read"},
      {"Empty", 2, "could not be read"},
      {"Level", 28, "level 28 is outside 0..27"},
      {"Level", -1, "level -1 is outside 0..27"},
      {nullptr, 0, "could not be read"},
  };
  for (const auto& c : cases) {
    m_log.Clear();
    EXPECT_EQ(SM()->LoadBatch(c.file, c.level, 4), 0) << (c.file ? c.file : "null");
    EXPECT_TRUE(m_log.Contains(c.log)) << (c.file ? c.file : "null");
    EXPECT_EQ(Lists(), before) << (c.file ? c.file : "null");
    EXPECT_EQ(Vision::Game.GetEntityCount(), entities);
  }
  // A failed read keeps no resource: the next load reads the file again.
  EXPECT_EQ(VEventObjectResourceManager::GlobalManager().GetResourceCount(), 0);
  Write("Broken.vbatch", BatchXml({{true, "Start", 1, "Common", {}}}));
  EXPECT_EQ(SM()->LoadBatch("Broken", 0, 0), 1);
  EXPECT_EQ(SM()->GetEventBoxList().size(), before[0].size() + 1);
}

TEST_F(EventSceneTest, AnEntityThatCannotBeCreatedUndoesTheLoad) {
  WriteSample();
  const int entities = Vision::Game.GetEntityCount();
  // Escort points cannot be built: the boxes and the way point made before it go again.
  VType* escort = V_RUNTIME_CLASS(VEscortPoint);
  int result = -1;
  {
    // The class's own factory comes back however the load ends (a host's exception in it).
    const VCreateObjectFunc factory = escort->m_pfnCreateObject;
    const VOnExit restore([escort, factory] { escort->m_pfnCreateObject = factory; });
    escort->m_pfnCreateObject = nullptr;
    result = SM()->LoadBatch("Level", 0, 4);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SM()->GetEventObjectCount(), 0);
  for (const auto& list : Lists()) EXPECT_TRUE(list.empty());
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), entities);
  EXPECT_TRUE(m_log.Contains("could not be created"));
}

// A record whose identifier on the level would not fit 32 bits is left out on every
// road of the load, also with a negative mask (which takes the records as read).
TEST_F(EventSceneTest, RecordsWhoseLevelIdentifierWouldOverflowAreLeftOut) {
  const int big = 2147483647 - 300000 + 1;  // fits level 0 and 1, not level 2
  Write("Big.vbatch", BatchXml({{true, "Start", big, "Common", {}},
                                {false, "Way", big + 1, "Common", {}},
                                {true, "Start", 1, "Common", {}},
                                {false, "Way", 2, "Normal", {}}}));
  for (int mask : {0, 2, -1}) {
    SCOPED_TRACE(mask);
    IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
    Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
    Vision::Game.DisposeAllEntities();
    m_log.Clear();
    ASSERT_EQ(SM()->LoadBatch("Big", 2, mask), 1);
    EXPECT_EQ(Ids(SM()->GetEventBoxList()), (std::vector<std::pair<int, int>>{{1, 300001}}));
    EXPECT_EQ(Ids(SM()->GetEventPointList()).size(), mask == 0 ? 0u : 1u);
    for (VEventObject* o : SM()->GetEventPointList()) EXPECT_EQ(o->GetGenerateID(), 300002);
    EXPECT_EQ(Vision::Game.GetEntityCount(), SM()->GetEventObjectCount());
    EXPECT_TRUE(m_log.Contains("does not fit level 2") || m_log.Contains("has no identifier on level 2"));
  }
  // On a level where it fits, it is there.
  ASSERT_EQ(SM()->LoadBatch("Big", 1, -1), 1);
  EXPECT_NE(SM()->SearchEventBoxIDByLevel(big, 1), nullptr);
  EXPECT_NE(SM()->SearchEventPointIDByLevel(big + 1, 1), nullptr);
}

// An entity that does not take its record undoes the load like an entity that cannot be created.
TEST_F(EventSceneTest, ARecordItsEntityDoesNotTakeUndoesTheLoad) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 0, 0), 1);
  const auto before = Lists();
  Vision::Game.DisposeRemovedEntities();
  const int entities = Vision::Game.GetEntityCount();
  // The start box class now builds open-maze boxes, which refuse a start record.
  VType* start = V_RUNTIME_CLASS(VStartEventBox);
  int result = -1;
  {
    // The class's own factory comes back however the load ends (a host's exception in it):
    // the classes are the process's.
    const VCreateObjectFunc factory = start->m_pfnCreateObject;
    const VOnExit restore([start, factory] { start->m_pfnCreateObject = factory; });
    start->m_pfnCreateObject = &VOpenMazeBox::CreateObject;
    m_log.Clear();
    result = SM()->LoadBatch("Level", 0, 0);
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(m_log.Contains("does not match its entity class VOpenMazeBox"));
  EXPECT_EQ(Lists(), before);
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), entities);
}

// The batch of a world that goes is released: world de-init (the editor) and scene unload
// (the game) leave no batch in the manager.
TEST_F(EventSceneTest, WorldDeInitReleasesTheBatches) {
  WriteSample();
  for (bool editor : {true, false}) {
    SCOPED_TRACE(editor);
    Vision::Editor.SetInEditor(editor);
    ASSERT_EQ(SM()->LoadBatch("Level", 0, 0), 1);
    ASSERT_EQ(VEventObjectResourceManager::GlobalManager().GetResourceCount(), 1);
    EXPECT_EQ(SM()->GetEventObjectResourceCount(), 1);
    IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
    Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
    IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
    Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
    EXPECT_EQ(VEventObjectResourceManager::GlobalManager().GetResourceCount(), 0);
    EXPECT_EQ(SM()->GetEventObjectResourceCount(), 0);
    std::map<uint32_t, int> counts;
    EXPECT_EQ(SM()->GetMonsterInfoFromBatchFile("Level", 0, counts), 0);
    Vision::Game.DisposeAllEntities();
  }
  Vision::Editor.SetInEditor(false);
}

// The scene's boxes and points written as a batch file and loaded again give the same scene.
TEST_F(EventSceneTest, WriteBatchFileWritesTheScenesBoxesAndPoints) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 2, 4 | 32), 1);
  const auto boxes = Ids(SM()->GetEventBoxList());
  const auto points = Ids(SM()->GetEventPointList());
  ASSERT_TRUE(WriteBatchFile("Saved\\Out.vbatch"));
  const std::string text = TempDir::Read(m_dir.File("Saved/Out.vbatch"));
  std::string message;
  EXPECT_TRUE(XmllintAccepts(text, &message)) << message;
  EXPECT_NE(text.find("<VOpenMazeBox boxtype=\"eEventBoxType_OpenMaze\">"), std::string::npos);
  EXPECT_NE(text.find("<VEscortPoint pointtype=\"eEventPointType_Escort\">"), std::string::npos);
  // Read into a fresh scene: the same objects with the same identifiers and data.
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  Vision::Game.DisposeAllEntities();
  ASSERT_EQ(SM()->LoadBatch("Saved\\Out", 2, -1), 1);
  EXPECT_EQ(Ids(SM()->GetEventBoxList()), boxes);
  EXPECT_EQ(Ids(SM()->GetEventPointList()), points);
  EXPECT_EQ(static_cast<VOpenMazeBox*>(SM()->SearchEventBoxID(3))->GetGUI(), 42);
  EXPECT_STREQ(static_cast<VCheckSceneDirectingBox*>(SM()->SearchEventBoxID(4))->GetLua(), "Directing_04()");
  // A path the file layer refuses: false with a log line.
  m_log.Clear();
  EXPECT_FALSE(WriteBatchFile("..\\..\\Outside.vbatch"));
  EXPECT_TRUE(m_log.Contains("cannot be written"));
}

TEST_F(EventSceneTest, ListsFollowObjectsThatGoAwayInTheGame) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 1, 4), 1);
  VEventBox* maze = SM()->SearchEventBoxID(3);
  VEventPoint* way = SM()->SearchEventPointID(5);
  ASSERT_TRUE(maze && way);
  const size_t boxes = SM()->GetEventBoxList().size();
  Vision::Game.RemoveEntity(maze);
  Vision::Game.RemoveEntity(way);
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(SM()->GetEventBoxList().size(), boxes - 1);
  EXPECT_TRUE(SM()->GetSortedEventBoxList(eEventBoxType_OpenMaze).empty());
  EXPECT_TRUE(SM()->GetSortedEventPointList(eEventPointType_Way).empty());
  EXPECT_EQ(SM()->SearchEventBoxID(3), nullptr);
  EXPECT_EQ(SM()->SearchEventPointID(5), nullptr);
  // Scene unload empties the lists; the objects then go without touching them.
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  EXPECT_EQ(SM()->GetEventObjectCount(), 0);
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(SM()->GetEventObjectCount(), 0);
}

TEST_F(EventSceneTest, EditorRegistrationAndTypesOutsideTheRange) {
  // In the game, registration changes nothing.
  VSmartPtr<VStartEventBox> gameBox = new VStartEventBox();
  SM()->AddEventObject(gameBox);
  EXPECT_EQ(SM()->GetEventObjectCount(), 0);

  Vision::Editor.SetInEditor(true);
  VisBaseEntity_cl* placed = Vision::Game.CreateEntity("VOpenMazeBox", hkvVec3(0, 0, 0));
  ASSERT_TRUE(placed);
  EXPECT_EQ(SM()->GetSortedEventBoxList(eEventBoxType_OpenMaze).size(), 1u);
  SM()->AddEventObject(static_cast<VEventObject*>(placed));  // listed once
  EXPECT_EQ(SM()->GetEventBoxList().size(), 1u);
  // Types outside the range stay among all boxes or points only, with a log line.
  VSmartPtr<VEventBox> odd = new VEventBox(30);
  VSmartPtr<VEventPoint> count = new VEventPoint(eEventPointType_Count);
  SM()->AddEventObject(odd);
  SM()->AddEventObject(count);
  EXPECT_EQ(SM()->GetEventBoxList().size(), 2u);
  EXPECT_EQ(SM()->GetEventPointList().size(), 1u);
  for (const auto& list : Lists()) EXPECT_LE(list.size(), 2u);
  EXPECT_TRUE(m_log.Contains("box type 30 is unknown"));
  EXPECT_TRUE(m_log.Contains("point type 2 is unknown"));
  SM()->RemoveEventObject(odd);
  odd = nullptr;
  count = nullptr;  // destroyed while listed: it leaves the lists
  EXPECT_EQ(SM()->GetEventBoxList().size(), 1u);
  EXPECT_TRUE(SM()->GetEventPointList().empty());
  // A box destroyed without its de-init leaves the box lists, not the point lists.
  VSmartPtr<VStartEventBox> doomed = new VStartEventBox();
  doomed->m_ID = 44;
  SM()->AddEventObject(doomed);
  EXPECT_EQ(SM()->SearchEventBoxID(44), doomed.GetPtr());
  doomed = nullptr;
  EXPECT_EQ(SM()->GetEventBoxList().size(), 1u);
  EXPECT_TRUE(SM()->GetSortedEventBoxList(eEventBoxType_Start).empty());
  EXPECT_EQ(SM()->SearchEventBoxID(44), nullptr);
  // Batch loading inside the editor does not list its objects twice.
  Write("One.vbatch", BatchXml({{true, "Start", 1, "Common", {}}}));
  ASSERT_EQ(SM()->LoadBatch("One", 0, 0), 1);
  EXPECT_EQ(SM()->GetEventBoxList().size(), 2u);
  EXPECT_EQ(SM()->GetSortedEventBoxList(0).size(), 1u);
  Vision::Game.RemoveEntity(placed);
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(SM()->GetEventBoxList().size(), 1u);
}

TEST_F(EventSceneTest, InteractionBoxesTickAndHandPlacedBoxesTakeTheRecord) {
  VisBaseEntity_cl* other = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  other->SetEntityKey("Lever");
  VisBaseEntity_cl* handPlaced = Vision::Game.CreateEntity("VInterActionBox", hkvVec3(0, 0, 0));
  handPlaced->SetEntityKey("Chest");
  Write("Use.vbatch", BatchXml({{true, "InteractionObjectBox", 1, "Common", {{"m_sObjectKey", "Chest"}, {"m_iInteractionID", "9"}}},
                                {true, "InteractionObjectBox", 2, "Common", {{"m_sObjectKey", "Lever"}}},
                                {true, "InteractionObjectBox", 3, "Common", {}}}));
  ASSERT_EQ(SM()->LoadBatch("Use", 0, 0), 1);
  const auto& boxes = SM()->GetSortedEventBoxList(eEventBoxType_InteractionObjectBox);
  ASSERT_EQ(boxes.size(), 2u);  // the record without a key makes nothing
  EXPECT_EQ(boxes[0], handPlaced);
  EXPECT_EQ(static_cast<VInterActionBox*>(boxes[0])->GetInterActionID(), 9);
  EXPECT_NE(boxes[1], other);
  EXPECT_FALSE(boxes[1]->HasMesh());
  EXPECT_STREQ(boxes[1]->GetObjectKey(), "Lever");
  // Loading again lists the hand-placed box once.
  ASSERT_EQ(SM()->LoadBatch("Use", 0, 0), 1);
  EXPECT_EQ(boxes.size(), 3u);
  int handPlacedEntries = 0;
  for (VEventObject* o : boxes) handPlacedEntries += o == handPlaced ? 1 : 0;
  EXPECT_EQ(handPlacedEntries, 1);
  // The game's Tick advances each interaction box once per frame.
  SM()->DeleteState(QUENVAREL_STATE_DEFERRED_SETUP);
  SM()->Tick(0.1f, hkvVec3());
  SM()->Tick(0.1f, hkvVec3());
  for (VEventObject* o : boxes) EXPECT_EQ(static_cast<VInterActionBox*>(o)->GetTickCount(), 2);
}

TEST_F(EventSceneTest, GateCollection) {
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  VisBaseEntity_cl* b = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  for (int i = 0; i < 12; ++i) SM()->AddGateEntity(*a);
  SM()->AddGateEntity(*b);
  EXPECT_EQ(SM()->GetGateEntityCount(), 13);
  SM()->SetTargetGate(b);
  SM()->DeleteGateEntity(*a);  // one entry, the target stays
  EXPECT_EQ(SM()->GetGateEntityCount(), 12);
  EXPECT_EQ(SM()->GetTargetGate(), b);
  SM()->DeleteGateEntity(*b);
  EXPECT_EQ(SM()->GetTargetGate(), nullptr);
  EXPECT_EQ(SM()->GetGateEntityCount(), 11);
  SM()->DeleteGateEntity(*b);  // not there: nothing happens
  EXPECT_EQ(SM()->GetGateEntityCount(), 11);
  SM()->SetTargetGate(a);
  SM()->ClearGateEntitiesList();
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
  EXPECT_EQ(SM()->GetTargetGate(), nullptr);
  // Scene unload forgets them too.
  SM()->AddGateEntity(*a);
  SM()->SetTargetGate(a);
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  EXPECT_TRUE(SM()->GetGateEntityList().empty());
  EXPECT_EQ(SM()->GetTargetGate(), nullptr);
}

TEST_F(EventSceneTest, MonsterCountsSaturate) {
  auto spawn = [](int id, std::vector<std::tuple<const char*, int, int>> slots, const char* maxCount, const char* layer = "Common") {
    Obj o{true, "MonsterSpawn", id, layer, {{"m_iMaxEntityCount", maxCount}}};
    int n = 1;
    for (const auto& s : slots) {
      o.fields.push_back({"m_eType" + std::to_string(n), std::get<0>(s)});
      o.fields.push_back({"m_iMonsterID" + std::to_string(n), std::to_string(std::get<1>(s))});
      o.fields.push_back({"m_iChance" + std::to_string(n), std::to_string(std::get<2>(s))});
      ++n;
    }
    return o;
  };
  Write("Spawn.vbatch",
        BatchXml({spawn(1, {{"Monster", 10, 10000}, {"Monster", 11, 10000}, {"NPC", 12, 10000}, {"Monster", 0, 10000}}, "3"),
                  spawn(2, {{"Monster", 11, 5000}, {"Monster", 13, 10000}}, "6000"),
                  spawn(3, {{"Monster", 13, 10000}}, "5000"),
                  spawn(4, {{"Monster", 14, 10000}}, "2147483647"),
                  spawn(5, {{"Monster", 14, 10000}}, "2147483647"),
                  spawn(6, {{"Monster", 15, 10000}}, "-5"),
                  spawn(7, {{"Monster", 16, 10000}}, "4", "Normal")}));
  std::map<uint32_t, int> counts;
  EXPECT_EQ(SM()->GetMonsterInfoFromBatchFile("Spawn", 0, counts), 0);  // not loaded yet
  ASSERT_EQ(SM()->LoadBatch("Spawn", 0, 0), 1);
  EXPECT_EQ(SM()->GetMonsterInfoFromBatchFile("Spawn", 0, counts), 1);
  EXPECT_EQ(counts, (std::map<uint32_t, int>{{10, 3}, {11, 9999}, {13, 9999}, {14, 9999}, {15, 0}}));
  EXPECT_EQ(SM()->GetMonsterInfoFromBatchFile("Spawn.vbatch", 0, counts), 1);  // also by the full name
  EXPECT_EQ(counts[10], 6);
}

TEST_F(EventSceneTest, DestroyEmptiesTheListsAndDeletesTheBatches) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 0, 0), 1);
  EXPECT_GT(SM()->GetEventObjectCount(), 0);
  SM()->Destroy();
  EXPECT_EQ(SM()->GetEventObjectCount(), 0);
  EXPECT_EQ(VEventObjectResourceManager::GlobalManager().GetResourceCount(), 0);
  EXPECT_EQ(VEventObject::GetRegistry(), nullptr);
  Vision::Game.DisposeAllEntities();  // the objects go after the lists were emptied
  SM()->Init();
  EXPECT_EQ(VEventObject::GetRegistry(), SM());
}

TEST_F(EventSceneTest, PrintoutCountsTheLoadedObjects) {
  WriteSample();
  ASSERT_EQ(SM()->LoadBatch("Level", 2, 4), 1);
  if (!EventObjectListAction::IsPrintoutOn()) VExecuteScriptAction("EventObjectList");
  ASSERT_TRUE(EventObjectListAction::IsPrintoutOn());
  SM()->DeleteState(QUENVAREL_STATE_DEFERRED_SETUP);
  Vision::Message.Clear();
  SM()->Tick(0.0f, hkvVec3());
  VExecuteScriptAction("EventObjectList");
  const auto& messages = Vision::Message.GetMessages();
  ASSERT_EQ(messages.size(), 1u + 21u + 2u + 1u);
  EXPECT_EQ(messages[0].sText, "EventObjectList: TotalCount(6)----------------------------");
  EXPECT_EQ(messages[1].sText, "(StartBox)  EventBoxCount: 2");
  EXPECT_EQ(messages[4].sText, "(OpenMaze)  EventBoxCount: 1");
  EXPECT_EQ(messages[22].sText, "(WayPoint) Type EventPointCount: 1");
  EXPECT_EQ(messages[23].sText, "() Type EventPointCount: 1");
}

TEST_F(EventSceneTest, EditorLinkLines) {
  Vision::Editor.SetInEditor(true);
  auto make = &EventSceneTest::MakeShown;
  auto* spawn = static_cast<VMonsterSpawnBox*>(make("VMonsterSpawnBox", 20, hkvVec3(0, 0, 0)));
  spawn->SetWayPoint(5);
  auto* check = static_cast<VCheckMonsterSpawnBox*>(make("VCheckMonsterSpawnBox", 21, hkvVec3(100, 0, 0)));
  check->SetCheckBoxID(3, 20);
  auto* w5 = static_cast<VWayPoint*>(make("VWayPoint", 5, hkvVec3(0, 100, 0)));
  w5->m_iNextPoint = 6;
  make("VWayPoint", 6, hkvVec3(0, 200, 0));
  auto* hidden = make("VWayPoint", 7, hkvVec3(0, 300, 0));
  hidden->SetVisibleBitmask(0);
  Vision::Renderer.GetFrameRecord().Clear();
  SM()->DeleteState(QUENVAREL_STATE_DEFERRED_SETUP);
  SM()->Tick(0.0f, hkvVec3());
  const auto lines = Vision::Renderer.GetFrameRecord().GetEntries("line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("line", "FF0000FF"), 1);  // red: check box to spawn box
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("line", "FFFF0000"), 2);  // blue: spawn box to way point, way point to next
  // Without the link-line bit nothing is drawn.
  SM()->DeleteState(QUENVAREL_STATE_LINK_LINES);
  Vision::Renderer.GetFrameRecord().Clear();
  SM()->Tick(0.0f, hkvVec3());
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("line"), 0);
  SM()->AddState(QUENVAREL_STATE_LINK_LINES);
}

// The link lines go to every spawn box of a watched identifier and to the first other point.
TEST_F(EventSceneTest, EditorLinkLinesToSharedIdentifiers) {
  Vision::Editor.SetInEditor(true);
  auto make = &EventSceneTest::MakeShown;
  make("VMonsterSpawnBox", 20, hkvVec3(0, 0, 0));
  make("VMonsterSpawnBox", 20, hkvVec3(10, 0, 0));
  make("VMonsterSpawnBox", 21, hkvVec3(20, 0, 0));
  auto* check = static_cast<VCheckMonsterSpawnBox*>(make("VCheckMonsterSpawnBox", 30, hkvVec3(100, 0, 0)));
  check->SetCheckBoxID(0, 20);
  check->SetCheckBoxID(1, 21);
  check->SetCheckBoxID(2, 99);
  auto* self = static_cast<VWayPoint*>(make("VWayPoint", 5, hkvVec3(0, 100, 0)));
  self->m_iNextPoint = 5;  // itself: the line goes to the other point 5
  make("VWayPoint", 5, hkvVec3(0, 200, 0));
  auto* lonely = static_cast<VWayPoint*>(make("VWayPoint", 6, hkvVec3(0, 300, 0)));
  lonely->m_iNextPoint = 6;  // only itself: no line
  Vision::Renderer.GetFrameRecord().Clear();
  SM()->DeleteState(QUENVAREL_STATE_DEFERRED_SETUP);
  SM()->Tick(0.0f, hkvVec3());
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("line", "FF0000FF"), 3);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("line", "FFFF0000"), 1);
}

// The road of one level event on the sample data: load the sample batch for a level and layer
// mask, walk a character along the boxes, report every change of contact, receive the callbacks.
TEST_F(EventSceneTest, RoadOfOneLevelEventOnTheSampleBatch) {
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str());
  ASSERT_EQ(SM()->LoadBatch("Maps\\Sample\\Sample", 0, 2 | 16), 1);  // Normal and Stage01
  EXPECT_EQ(Ids(SM()->GetEventBoxList()),
            (std::vector<std::pair<int, int>>{{1, 100001}, {2, 100002}, {3, 100003}, {4, 100004}, {6, 100006}, {7, 100007}}));
  EXPECT_EQ(Ids(SM()->GetEventPointList()), (std::vector<std::pair<int, int>>{{10, 100010}, {11, 100011}}));
  ContactHost host;
  std::map<const VEventObject*, int> last;
  hkvVec3 prev(-300, 0, 50);
  for (float x = -200; x <= 2300; x += 100) {
    const hkvVec3 cur(x, 0, 50);
    for (VEventObject* box : SM()->GetEventBoxList()) {
      int result = box->CheckCollision(prev, cur);
      if (result != last[box]) SM()->OnAfterCollisionedEventObject(*box, &result);
      last[box] = result;
    }
    prev = cur;
  }
  std::vector<std::string> seen;
  for (const auto& c : host.contacts)
    seen.push_back(c.kind + " " + std::to_string(c.id) + "/" + std::to_string(c.type) + " enter " + std::to_string(c.enter) +
                   (c.kind == "VMazeGUICallData" ? " gui " + std::to_string(c.gui) : "") + (c.kind == "VLuaCallData" ? " lua " + c.lua : ""));
  // The start box and the sector at x 0; the start box left at 100 (its face); the maze's outer
  // ring at 400, inner box at 500, ring at 600, out at 700; the directing box 1000..1100; the spawn
  // box 1400..1700; the check-sector box 1800..1900. The sector spans the whole walk.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "VEventObjectCallData 1/0 enter 1", "VEventObjectCallData 6/7 enter 1", "VEventObjectCallData 1/0 enter 0",
                      "VMazeGUICallData 2/3 enter 3 gui 7", "VMazeGUICallData 2/3 enter 2 gui 7", "VMazeGUICallData 2/3 enter 3 gui 7",
                      "VMazeGUICallData 2/3 enter 0 gui 7", "VLuaCallData 3/4 enter 1 lua Sample_OnDirecting()",
                      "VLuaCallData 3/4 enter 0 lua Sample_OnDirecting()", "VEventObjectCallData 4/1 enter 1",
                      "VEventObjectCallData 4/1 enter 0", "VEventObjectCallData 7/8 enter 1", "VEventObjectCallData 7/8 enter 0"}));
}

// ---------------------------------------------------------------- the markers' walk

namespace {
// The marker pass of a host's own shader library: before each marker's draw it tells the
// host which object is drawn (a call out).
class HostMarkerPass : public VCompiledShaderPass {
 public:
  HostMarkerPass() { SetConstantsCallback(&OnDraw); }
  static std::function<void(VEventObject*)>& Heard() {
    static std::function<void(VEventObject*)> s;
    return s;
  }
  static int OnDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass*) {
    if (iStage == VSCS_PER_DRAW && Heard()) Heard()(vdynamic_cast<VEventObject>(pItem->m_pObject));
    return 0;
  }
  V_DECLARE_DYNCREATE(HostMarkerPass)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(HostMarkerPass, VCompiledShaderPass, &Vision::GetEngineModule())

// The editor draws a marker for each listed event object, and each draw runs the marker
// pass's callback (a call out): the callback may list more objects, take a later one off
// the lists or release the markers, their technique and the lists. The walk draws the
// objects listed when it began and still listed at their turn, with the markers and the
// technique it began with.
TEST_F(EventSceneTest, TheMarkersWalkSurvivesWhatADrawsCallbackDoes) {
  // However the test ends, the marker library goes and the pass hears nothing of this test.
  const ShaderProviderScope shaders;
  const VOnExit silence([] { HostMarkerPass::Heard() = nullptr; });
  VisShaderProvider_cl::GetInstance().RegisterLibraryText(
      "shaders\\GameSystem.ShaderLib",
      "<ShaderLib><Technique name=\"EventObjectEffect\"><Pass name=\"EventObject\" class=\"HostMarkerPass\"/></Technique></ShaderLib>");
  Vision::Editor.SetInEditor(true);
  enum class Act { MORE_LISTED, LATER_ONE_TAKEN_OFF, MARKERS_RELEASED };
  const char* names[] = {"more objects listed", "a later one taken off", "the markers released"};
  for (Act act : {Act::MORE_LISTED, Act::LATER_ONE_TAKEN_OFF, Act::MARKERS_RELEASED}) {
    SCOPED_TRACE(names[(int)act]);
    std::vector<VEventObject*> listed;
    for (int i = 0; i < 3; ++i) {
      listed.push_back(MakeShown("VStartEventBox", 1 + i, hkvVec3(100.0f * (float)i, 0, 0)));
      listed.back()->m_bShowCustomEntity = TRUE;
    }
    ASSERT_EQ(SM()->GetEventBoxList().size(), 3u);
    std::vector<VEventObject*> drawn, added;
    HostMarkerPass::Heard() = [&](VEventObject* o) {
      drawn.push_back(o);
      if (drawn.size() > 1) return;
      switch (act) {
        case Act::MORE_LISTED:
          for (int i = 0; i < 64; ++i) added.push_back(MakeShown("VStartEventBox", 100 + i, hkvVec3()));
          break;
        case Act::LATER_ONE_TAKEN_OFF:
          SM()->RemoveEventObject(listed[1]);
          break;
        case Act::MARKERS_RELEASED: {
          IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEffectsReleaseRequest);
          Vision::Callbacks.OnEffectsReleaseRequest.TriggerCallbacks(&data);
          break;
        }
      }
    };
    Vision::Renderer.RenderFrame();
    HostMarkerPass::Heard() = nullptr;
    // The release empties the lists too: nothing more is drawn after it.
    const std::vector<VEventObject*> expected = act == Act::LATER_ONE_TAKEN_OFF ? std::vector<VEventObject*>{listed[0], listed[2]}
                                                : act == Act::MARKERS_RELEASED  ? std::vector<VEventObject*>{listed[0]}
                                                                                : listed;
    EXPECT_EQ(drawn, expected);
    if (act == Act::MORE_LISTED) { EXPECT_EQ(SM()->GetEventBoxList().size(), 3u + added.size()); }
    Vision::Game.DisposeAllEntities();
    ASSERT_TRUE(SM()->GetEventBoxList().empty());
  }
}
