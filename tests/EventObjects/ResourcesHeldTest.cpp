// What the event objects' operations load they hold across their calls out: a host may
// purge the unused resources from any call out (a component hearing an effect go, a log
// line), and the operation goes on with what it had in hand, or touches nothing of a
// resource that went.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "EventLogCapture.h"
#include "EventObjects/EventSceneTest.h"
#include "EventObjects/VEventObjectResource.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "EventObjects/VInterActionBox.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Support/ActOnLeaving.h"
#include "Support/ReportCallOut.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/IVObjectComponent.h"

namespace {

class InterActionBoxResources : public EventSceneTest {
 protected:
  static VInterActionBox* Box() {
    auto* b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3()));
    b->SetObjectKey("Chest");
    return b;
  }
};

// A rendering object replaced: what the box made before goes once the new file has
// loaded, and a host component on it hears that (a call out) and purges. The file the box
// loaded is held for the rest of the set-up.
struct ReplacedObjectCase {
  const char* name;
  eInterActionBoxRenderingType type;
  const char* first;
  const char* second;  // not loaded before: only its manager holds it once loaded
};

const ReplacedObjectCase kReplacedObjects[] = {
    {"particle effect", eInterActionBoxRenderingType_Particle, "Particles\\Forever.xml", "Particles\\Loop.xml"},
    {"prefab", eInterActionBoxRenderingType_Prefab, "Particles\\Prefab\\Torch.prefab", "prefab\\Shaft.vprefab"},
};
}  // namespace

TEST_F(InterActionBoxResources, TheNewFileIsHeldWhileWhatTheBoxMadeBeforeGoesAndAHostPurges) {
  for (const ReplacedObjectCase& k : kReplacedObjects) {
    SCOPED_TRACE(k.name);
    VInterActionBox* b = Box();
    ASSERT_TRUE(b->InitRenderingObject(k.type, k.first, true, true, 0, 10.0f, 1, 1.0f));
    // The host's component on an effect the box made: the effect it renders, which the host
    // has disposed of (the box lets go of it last), or the effect of the prefab's objects.
    VisParticleEffect_cl* made = nullptr;
    if (k.type == eInterActionBoxRenderingType_Particle) {
      made = b->GetRenderedEffect();
      ASSERT_NE(made, nullptr);
      made->DisposeObject();
    } else {
      for (const auto& ref : b->GetPrefabInstanceInfo().m_Instances)
        if (auto* effect = vdynamic_cast<VisParticleEffect_cl>(ref.Get())) made = effect;
      ASSERT_NE(made, nullptr);
    }
    int heard = 0;
    made->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([&] {
      ++heard;
      PurgeAllResources();
    })));
    ASSERT_TRUE(b->InitRenderingObject(k.type, k.second, true, true, 0, 10.0f, 1, 1.0f));
    EXPECT_EQ(heard, 1);
    if (k.type == eInterActionBoxRenderingType_Particle) {
      VisParticleEffect_cl* effect = b->GetRenderedEffect();
      ASSERT_NE(effect, nullptr);
      ASSERT_NE(effect->GetSourceEffect(), nullptr);
      EXPECT_STREQ(effect->GetSourceEffect()->GetFilename(), k.second);
    } else {
      // The second prefab's three entities, as it lists them.
      std::vector<std::string> keys;
      for (const auto& ref : b->GetPrefabInstanceInfo().m_Instances)
        if (auto* entity = vdynamic_cast<VisBaseEntity_cl>(ref.Get())) keys.push_back(entity->GetEntityKey());
      EXPECT_EQ(keys, (std::vector<std::string>{"Wall", "Link", "Stop"}));
      EXPECT_EQ(b->GetPrefabInstanceInfo().m_iInstanceCount, 3);
    }
    b->Remove();
    Vision::Game.DisposeRemovedEntities();
  }
}

// ---------------------------------------------------------------- event batches

namespace {
class EventBatchResources : public ::testing::Test {
 protected:
  void SetUp() override { VFileAccessManager::GetInstance().AddDataRoot(m_dir.Path().c_str()); }
  void TearDown() override {
    Manager().DeleteAllResources();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(m_dir.File(name), std::ios::binary);
    out << text;
  }
  static VEventObjectResourceManager& Manager() { return VEventObjectResourceManager::GlobalManager(); }
  static std::string Box(int id, int generateId) {
    return "<B boxtype=\"eEventBoxType_Start\"><m_ID value=\"" + std::to_string(id) + "\"/><m_iGenerateID value=\"" +
           std::to_string(generateId) + "\"/><iLayerBitmask value=\"Common\"/></B>";
  }
  static int LinesWith(const EventLogCapture& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  TempDir m_dir;
  EventLogCapture m_log;
};

// What the host does at the log line of a record whose identifier does not fit the level.
struct LevelTableHostCase {
  const char* name;
  bool callerHolds;
  void (*act)();
};

const LevelTableHostCase kLevelTableHostCases[] = {
    {"purges, the caller holding the batch", true, [] { PurgeAllResources(); }},
    {"purges, only the manager holding the batch", false, [] { PurgeAllResources(); }},
    {"lets go of every batch, only the manager holding it", false,
     [] { VEventObjectResourceManager::GlobalManager().DeleteAllResources(); }},
};
}  // namespace

// The level table is made whole before its log lines are written: a host that lets go of
// the batch at the first one leaves the table making untouched, every record that does not
// fit is still logged (naming the file), and a caller that holds the batch gets the table.
TEST_F(EventBatchResources, TheLevelTableIsMadeBeforeItsLogLinesReachTheHost) {
  // Two identifiers too large for level 0, around one that fits.
  Write("L.vbatch", "<root><Batchs eventtype=\"EventBox\">" + Box(2147483647, 1) + Box(5, 2) + Box(2147483646, 3) +
                        "</Batchs><Batchs eventtype=\"EventPoint\"></Batchs></root>");
  for (const LevelTableHostCase& k : kLevelTableHostCases) {
    SCOPED_TRACE(k.name);
    m_log.Clear();
    VSmartPtr<VEventObjectResource> held = Manager().LoadEventObjectFile("L.vbatch");
    ASSERT_NE(held, nullptr);
    VEventObjectResource* r = held;
    if (!k.callerHolds) held = nullptr;
    ReportCallOut host(k.act, "does not fit");
    const VEventInfoTable& table = r->GetLevelInfoTable(0, true, 1);
    EXPECT_EQ(host.Runs(), 1);
    EXPECT_EQ(LinesWith(m_log, "Event batch L.vbatch: identifier 2147483647 does not fit level 0"), 1);
    EXPECT_EQ(LinesWith(m_log, "Event batch L.vbatch: identifier 2147483646 does not fit level 0"), 1);
    if (k.callerHolds) {
      ASSERT_EQ(table.size(), 1u);
      EXPECT_EQ(table.begin()->first, 100005);
      EXPECT_EQ(r->GetCurrentLevel(), 0);
    } else {
      EXPECT_EQ(Manager().GetResourceCount(), 0);  // the batch went at the host's call
    }
    held = nullptr;
    Manager().DeleteAllResources();
  }
}

namespace {
// What the host does at the first warning of a batch's reading (the file went bad or away),
// only the manager holding the batch.
struct ReloadHostCase {
  const char* name;
  const char* text;  // what the file holds now; null: the file is gone
  void (*act)();
  bool staysListed;  // the batch is in use while the host acts: a purge leaves it listed
};

const ReloadHostCase kReloadHostCases[] = {
    {"a file that is not well-formed, every batch let go of", "<root>",
     [] { VEventObjectResourceManager::GlobalManager().DeleteAllResources(); }, false},
    {"a file that is not well-formed, a purge", "<root>", [] { PurgeAllResources(); }, true},
    {"a file that went away, every batch let go of", nullptr,
     [] { VEventObjectResourceManager::GlobalManager().DeleteAllResources(); }, false},
    {"a file that went away, a purge", nullptr, [] { PurgeAllResources(); }, true},
};
}  // namespace

// A batch read again whose file went bad or away warns and logs as it reads. A host that
// lets go of every batch or purges there leaves the reload going on with its batch: the
// tables are emptied, the answer is false, and a batch let go of goes once the reload is
// over.
TEST_F(EventBatchResources, AReloadHoldsItsBatchAcrossTheWarningsOfItsReading) {
  for (const ReloadHostCase& k : kReloadHostCases) {
    SCOPED_TRACE(k.name);
    Write("R.vbatch", "<root><Batchs eventtype=\"EventBox\">" + Box(1, 1) + Box(2, 2) +
                          "</Batchs><Batchs eventtype=\"EventPoint\"></Batchs></root>");
    VEventObjectResource* r = nullptr;
    {
      const VSmartPtr<VEventObjectResource> loaded = Manager().LoadEventObjectFile("R.vbatch");
      ASSERT_NE(loaded, nullptr);
      ASSERT_EQ(loaded->GetIDTable().size(), 2u);
      r = loaded;
    }  // only the manager holds it now
    if (k.text) Write("R.vbatch", k.text);
    else ASSERT_EQ(std::remove(m_dir.File("R.vbatch").c_str()), 0);
    ReportCallOut host(k.act);
    EXPECT_FALSE(r->Reload());
    EXPECT_EQ(host.Runs(), 1);
    if (k.staysListed) {
      ASSERT_EQ(Manager().FindResource("R.vbatch"), r);
      EXPECT_TRUE(r->GetIDTable().empty());
    } else {
      EXPECT_EQ(Manager().GetResourceCount(), 0);  // the batch went after its reload
    }
    Manager().DeleteAllResources();
  }
}
