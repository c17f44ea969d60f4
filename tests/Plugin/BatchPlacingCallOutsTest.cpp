// Placing a batch's event objects (LoadBatch) walks the level's table of the batch while it
// creates entities and writes log lines, which are calls out. A host there may let go of
// every resource (each manager's DeleteAllResources), or of the scene's batches (the
// scene's effects released, which lets go of them): the walk goes on over the records it
// started with, which the load holds, and touches nothing freed (the sanitizer build checks
// it). The objects placed are those of a load without the host's action.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/DebugLogLevel.h"
#include "Support/SceneManagerStateScope.h"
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

std::string Record(bool box, const char* type, int id) {
  const std::string tag = box ? "B" : "P";
  std::string s = "<" + tag + (box ? " boxtype=\"eEventBoxType_" : " pointtype=\"eEventPointType_") + type + "\">";
  auto field = [&](const std::string& name, const std::string& value) { s += "<" + name + " value=\"" + value + "\"/>"; };
  field("m_ID", std::to_string(id));
  field("m_iGenerateID", std::to_string(id));
  field("iLayerBitmask", "Common");
  field("m_vPosTopLeft", "-100,-50,0");
  field("m_vPosBottomRight", "100,50,100");
  field("m_vSize", "200,100,100");
  return s + "</" + tag + ">";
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
