// Placing a batch's event objects (LoadBatch) walks the level's table of the batch while it
// creates entities and writes log lines, which are calls out. A host there may let go of
// every resource (each manager's DeleteAllResources), or of the scene's batches (the
// scene's effects released, which lets go of them): the walk goes on over the records it
// started with, which the load holds, and touches nothing freed (the sanitizer build checks
// it). The objects placed are those of a load without the host's action. The monster counts
// of a loaded batch (GetMonsterInfoFromBatchFile) walk a level's table the same way, across
// the log lines of its making.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "EventObjects/VEventPoint.h"
#include "EventObjects/VInterActionBox.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/ActAtCallOut.h"
#include "Support/DebugLogLevel.h"
#include "Support/ReportCallOut.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/SweepHostException.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// A host that acts once at the first line sent out that holds a text (the output listener).
class LineHost {
 public:
  LineHost() : m_pOuter(Vision::Error.GetOutputListener()) {
    s_pCurrent = this;
    Vision::Error.SetOutputListener(&LineHost::Heard);
  }
  ~LineHost() {
    Vision::Error.SetOutputListener(m_pOuter);
    s_pCurrent = nullptr;
  }
  LineHost(const LineHost&) = delete;
  LineHost& operator=(const LineHost&) = delete;
  void Arm(const char* text, std::function<void()> action) {
    m_sText = text;
    m_Action = std::move(action);
  }
  bool Ran() const { return !m_Action && m_bRan; }

 private:
  static void Heard(VisApiMessageType_e type, const char* text) {
    LineHost* self = s_pCurrent;
    if (!self) return;
    if (self->m_pOuter) self->m_pOuter(type, text);
    if (!self->m_Action || !strstr(text, self->m_sText.c_str())) return;
    const std::function<void()> action = std::move(self->m_Action);
    self->m_Action = nullptr;
    self->m_bRan = true;
    action();
  }
  static inline LineHost* s_pCurrent = nullptr;
  const VisError_cl::OutputListener m_pOuter;
  std::string m_sText;
  std::function<void()> m_Action;
  bool m_bRan = false;
};

// Identifiers of the placed boxes and points, in list order.
std::vector<std::pair<int, int>> Placed() {
  std::vector<std::pair<int, int>> ids;
  for (const std::vector<VEventObject*>* list : {&SM()->GetEventBoxList(), &SM()->GetEventPointList()})
    for (VEventObject* o : *list) ids.emplace_back(o->GetID(), o->GetGenerateID());
  return ids;
}

// A record of the Common layer; extra holds further fields, written as they are.
std::string Record(bool box, const char* type, int id, const std::string& extra = "") {
  const std::string tag = box ? "B" : "P";
  std::string s = "<" + tag + (box ? " boxtype=\"eEventBoxType_" : " pointtype=\"eEventPointType_") + type + "\">";
  auto field = [&](const std::string& name, const std::string& value) { s += "<" + name + " value=\"" + value + "\"/>"; };
  field("m_ID", std::to_string(id));
  field("m_iGenerateID", std::to_string(id));
  field("iLayerBitmask", "Common");
  field("m_vPosTopLeft", "-100,-50,0");
  field("m_vPosBottomRight", "100,50,100");
  field("m_vSize", "200,100,100");
  return s + extra + "</" + tag + ">";
}

class BatchPlacingCallOuts : public ::testing::Test {
 protected:
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str());
    SM()->Init();
  }
  void TearDown() override {
    SM()->Destroy();
    Vision::Game.DisposeAllEntities();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  SceneManagerStateScope m_SceneState;
  DebugLogLevelScope m_LogLevel{2};
  TempDir m_Dir;
};
}  // namespace

TEST_F(BatchPlacingCallOuts, TheWalkGoesOnOverTheRecordsItStartedWith) {
  // Identifiers past the largest that fits level 2 are left out with a log line, the first
  // and the last records among them; the others are placed.
  const int big = 2147483647 - 300000 + 1;
  {
    std::ofstream out(m_Dir.File("Level.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << Record(true, "Start", big) << Record(true, "Start", 1) << Record(true, "Start", 3)
        << Record(true, "Start", big + 2) << "</Batchs><Batchs eventtype=\"EventPoint\">" << Record(false, "Way", 2)
        << Record(false, "Way", big + 1) << "</Batchs></root>";
  }
  // The reference: what the loads place without the host's action at the log line.
  const auto plain = [] { ASSERT_EQ(SM()->LoadBatch("Level", 2, -1), 1); };
  struct Case {
    const char* name;
    std::function<void()> action;     // at the first log line of the walk
    std::function<void()> reference;  // loads that place what the case places
  } cases[] = {
      {"every resource let go of", [] { DeleteAllResourcesEverywhere(); }, plain},
      {"the batch manager's resources let go of", [] { VEventObjectResourceManager::GlobalManager().DeleteAllResources(); }, plain},
      {"the world's batches released (the world de-initialised, as the editor does)",
       [] {
         IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
         Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
       },
       plain},
      // Level 1 fits every record: that load logs nothing and places them all first.
      {"the batch loaded again for another level", [] { EXPECT_EQ(SM()->LoadBatch("Level", 1, -1), 1); },
       [plain] {
         ASSERT_EQ(SM()->LoadBatch("Level", 1, -1), 1);
         plain();
       }},
  };
  const auto clear = [] {
    IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
    Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
    Vision::Game.DisposeAllEntities();
    VEventObjectResourceManager::GlobalManager().DeleteAllResources();
  };
  for (const Case& c : cases) {
    c.reference();
    const std::vector<std::pair<int, int>> expected = Placed();
    EXPECT_GE(expected.size(), 3u) << c.name;
    clear();
    ASSERT_TRUE(Placed().empty()) << c.name;
    LineHost host;
    host.Arm("has no identifier on level 2", c.action);
    ASSERT_EQ(SM()->LoadBatch("Level", 2, -1), 1) << c.name;
    EXPECT_TRUE(host.Ran()) << c.name;
    EXPECT_EQ(Placed(), expected) << c.name;
    clear();
  }
}

// A host's exception at any call out of the placing (an event object's making, its code, its
// placing heard) goes on to the loader's caller, and the load is undone as a failed one is:
// the objects it made leave the lists and are removed, so that none is left in the game that
// no load placed.
TEST_F(BatchPlacingCallOuts, AThrowAsTheObjectsArePlacedLeavesNoneOfThemInTheGame) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  {
    std::ofstream out(m_Dir.File("Level.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << Record(true, "Start", 1) << Record(true, "Start", 3)
        << "</Batchs><Batchs eventtype=\"EventPoint\">" << Record(false, "Way", 2) << Record(false, "Way", 4) << "</Batchs></root>";
  }
  // The game's event objects that are not removed.
  const auto left = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e->IsOfType(V_RUNTIME_CLASS(VEventObject)) && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  int thrown = 0;
  for (int n = 1;; ++n) {
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        SM()->LoadBatch("Level", 2, -1);
      } catch (const VSweepHostException&) {
        ++thrown;
        EXPECT_TRUE(Placed().empty()) << "call out " << n;
        EXPECT_EQ(left(), 0) << "call out " << n;
      }
      acted = host.Acted();
    }
    if (acted) continue;
    // The load the host let be places all four.
    EXPECT_EQ(Placed().size(), 4u);
    EXPECT_EQ(left(), 4);
    break;
  }
  EXPECT_GE(thrown, 4);  // at least each object's making
#endif
}

// An interaction record finds a box placed by hand in the scene by its key, and the box takes
// the record's data; a load that fails leaves the scene as it was. A host's exception at any
// call out of the placing that allows one goes on to the loader's caller with the lists and
// indexes as before the load (a found box the load listed leaves them, one listed before stays),
// the entity the load made removed and each box it found as it was found: a load that fails by
// its answer never gives a found box its record. The rows: nothing listed before, and the Lever
// listed by an earlier load (its own record, found then too).
TEST_F(BatchPlacingCallOuts, AThrowAsTheObjectsArePlacedPutsBackTheBoxesTheLoadFound) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  const auto interaction = [](int id, const char* key, int interactionID) {
    return Record(true, "InteractionObjectBox", id,
                  std::string("<m_sObjectKey value=\"") + key + "\"/><m_iInteractionID value=\"" + std::to_string(interactionID) + "\"/>");
  };
  {
    std::ofstream out(m_Dir.File("Level.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << interaction(1, "Chest", 11) << interaction(2, "Lever", 12)
        << Record(true, "Start", 3) << "</Batchs><Batchs eventtype=\"EventPoint\">" << Record(false, "Way", 4) << "</Batchs></root>";
  }
  {
    std::ofstream out(m_Dir.File("Before.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << interaction(5, "lever", 15)
        << "</Batchs><Batchs eventtype=\"EventPoint\"></Batchs></root>";
  }
  // The lists, the lists by type and the searches by both identifiers, as text.
  const auto lists = [] {
    std::string s;
    for (VEventObject* o : SM()->GetEventBoxList()) s += "box " + std::to_string(o->GetID()) + "/" + std::to_string(o->GetGenerateID()) + " ";
    for (VEventObject* o : SM()->GetEventPointList()) s += "point " + std::to_string(o->GetID()) + " ";
    for (int type : {(int)eEventBoxType_InteractionObjectBox, (int)eEventBoxType_Start})
      s += "type " + std::to_string(type) + ": " + std::to_string(SM()->GetSortedEventBoxList(type).size()) + " ";
    s += "way: " + std::to_string(SM()->GetSortedEventPointList(eEventPointType_Way).size()) + " ";
    for (int id : {1, 2, 3, 5, 300001, 300002, 300003, 300005}) {
      VEventBox* found = SM()->SearchEventBoxID(id);
      s += std::to_string(id) + "=" + (found ? std::to_string(found->GetID()) : "none") + " ";
    }
    VEventPoint* way = SM()->SearchEventPointID(300004);
    return s + "300004=" + (way ? "found" : "none");
  };
  // A box's own state: what a record and the placing set.
  const auto state = [](VInterActionBox* box) {
    char text[512];
    const hkvVec3 p = box->GetPosition(), o = box->GetOrientation();
    snprintf(text, sizeof(text), "id %d/%d key %s field %s interaction %d at %g,%g,%g turned %g pos %g,%g,%g size %g,%g,%g visible %x traces %d inside %d",
             box->GetID(), box->GetGenerateID(), box->GetObjectKey(), box->m_sObjectKey.AsChar(), box->GetInterActionID(), p.x, p.y, p.z, o.x,
             box->m_vPos.x, box->m_vPos.y, box->m_vPos.z, box->m_vSize.x, box->m_vSize.y, box->m_vSize.z, box->GetVisibleBitmask(),
             box->GetTraceAccuracy(), box->IsInside(hkvVec3(0, 0, 50)));
    return std::string(text);
  };
  // The event objects in the game that are not removed.
  const auto left = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e->IsOfType(V_RUNTIME_CLASS(VEventObject)) && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  struct Row {
    const char* name;
    const char* earlier;  // a batch loaded before, or none
  } rows[] = {{"nothing listed before", nullptr}, {"the Lever listed by an earlier load", "Before"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int thrown = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("call out " + std::to_string(n));
      // Two interaction boxes placed by hand in the scene, away from the records' places.
      auto* chest = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3(900, 0, 0)));
      chest->SetEntityKey("Chest");
      chest->SetOrientation(hkvVec3(30, 0, 0));
      auto* lever = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3(-900, 0, 0)));
      lever->SetEntityKey("Lever");
      if (row.earlier) ASSERT_EQ(SM()->LoadBatch(row.earlier, 2, -1), 1);
      const std::string listsBefore = lists(), chestBefore = state(chest), leverBefore = state(lever);
      const int leftBefore = left();
      bool acted = false;
      {
        ActAtCallOut host(n, [](const VCallOutPlace& place) {
          if (place.m_bThrowAllowed) throw VSweepHostException();
        });
        try {
          SM()->LoadBatch("Level", 2, -1);
        } catch (const VSweepHostException&) {
          ++thrown;
          EXPECT_EQ(lists(), listsBefore);
          EXPECT_EQ(state(chest), chestBefore);
          EXPECT_EQ(state(lever), leverBefore);
          EXPECT_EQ(left(), leftBefore);
        }
        acted = host.Acted();
      }
      if (!acted) {
        // The load the host let be lists all four, the found boxes with their records.
        EXPECT_EQ(SM()->GetEventBoxList().size(), 3u);
        EXPECT_EQ(SM()->SearchEventBoxID(300001), chest);
        EXPECT_EQ(SM()->SearchEventBoxID(300002), lever);
        EXPECT_EQ(chest->GetInterActionID(), 11);
      }
      SM()->Destroy();
      Vision::Game.DisposeAllEntities();
      SM()->Init();
      if (!acted) break;
      ASSERT_LT(n, 500);
    }
    EXPECT_GE(thrown, 4);  // at least each found box's placing heard
  }
#endif
}

// The monster counts of a batch walk the table of a level, whose making writes log lines (a
// level outside the batch, a record that fits no level), calls out where a host may load
// another batch or de-initialise the world: both let go of the batch asked about. The walk
// counts over the batch it looked up, which it holds, as if the host had done nothing.
TEST_F(BatchPlacingCallOuts, TheMonsterCountWalksTheBatchItLookedUp) {
  // Certain spawns of monsters 10 and 11 on the Common layer, and one whose identifier does
  // not fit level 2 (it is left out there with a log line).
  const auto spawn = [](int id, int monster, int most) {
    const std::string n = std::to_string(monster), m = std::to_string(most);
    return Record(true, "MonsterSpawn", id,
                  "<m_iMaxEntityCount value=\"" + m + "\"/><m_eType1 value=\"Monster\"/><m_iMonsterID1 value=\"" + n +
                      "\"/><m_iChance1 value=\"10000\"/>");
  };
  const int big = 2147483647 - 300000 + 1;
  {
    std::ofstream out(m_Dir.File("Spawn.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << spawn(1, 10, 3) << spawn(big, 12, 5) << spawn(2, 11, 4)
        << "</Batchs><Batchs eventtype=\"EventPoint\"></Batchs></root>";
  }
  {
    std::ofstream out(m_Dir.File("Other.vbatch"), std::ios::binary);
    out << "<root><Batchs eventtype=\"EventBox\">" << Record(true, "Start", 1)
        << "</Batchs><Batchs eventtype=\"EventPoint\"></Batchs></root>";
  }
  struct Line {
    const char* name;
    int level;
    const char* text;  // a part of the line the host acts at
    std::map<uint32_t, int> counts;
  } lines[] = {
      {"a record that fits no level", 2, "does not fit level 2", {{10, 3}, {11, 4}}},
      {"a level outside the batch", EVENT_LEVEL_COUNT + 2, "is outside", {}},
  };
  struct Action {
    const char* name;
    std::function<void()> act;
  } actions[] = {
      {"another batch loaded", [] { EXPECT_EQ(SM()->LoadBatch("Other", 0, 0), 1); }},
      {"the world de-initialised",
       [] {
         IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
         Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
       }},
  };
  for (const Line& line : lines)
    for (const Action& action : actions) {
      SCOPED_TRACE(std::string(line.name) + ", " + action.name);
      ASSERT_EQ(SM()->LoadBatch("Spawn", 0, 0), 1);
      std::map<uint32_t, int> counts;
      {
        ReportCallOut host(action.act, line.text);
        EXPECT_EQ(SM()->GetMonsterInfoFromBatchFile("Spawn", line.level, counts), 1);
        EXPECT_EQ(host.Runs(), 1);
      }
      EXPECT_EQ(counts, line.counts);
      // The host's action stands: the batch asked about is no longer the scene's.
      EXPECT_EQ(VEventObjectResourceManager::GlobalManager().FindResource("Spawn.vbatch"), nullptr);
      IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
      Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
      Vision::Game.DisposeAllEntities();
      VEventObjectResourceManager::GlobalManager().DeleteAllResources();
    }
}
