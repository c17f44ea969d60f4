/*
 * Checks how batch files of event objects become lookup tables: XML text, written to a test
 * directory or taken from a sample level, is loaded through the global resource manager or a lone
 * resource, and the records are read back. The ID table holds the records as read, keyed by
 * m_iGenerateID. From it a resource builds one table per level, where the key is (level + 1) *
 * 100000 + m_ID and the highest admitted layer bit wins a key. A level table stays as first built
 * until an unload or reload, so the first mask asked for decides its content.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "EventLogCapture.h"
#include "Base/VFileAccessManager.h"
#include "Base/VResourceSystem.h"
#include "EventObjects/VEventObjectResource.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"

namespace {

// The arguments go into the XML unescaped, so layer and type must not hold quotes or markup. A
// layer is given by name here and read back as a bit in iLayerBitmask.
std::string Box(int id, int generateId, const char* layer, const char* type = "eEventBoxType_Start") {
  return "<B boxtype=\"" + std::string(type) + "\"><m_ID value=\"" + std::to_string(id) +
         "\"/><m_iGenerateID value=\"" + std::to_string(generateId) + "\"/><iLayerBitmask value=\"" + layer +
         "\"/></B>";
}

std::string Batch(const std::string& boxes, const std::string& points = "") {
  return "<root><Batchs eventtype=\"EventBox\">" + boxes + "</Batchs><Batchs eventtype=\"EventPoint\">" + points +
         "</Batchs></root>";
}

// googletest makes a new fixture object for each test, but the manager and the data roots outlive
// it, so TearDown has to empty both. Several tests write an L.vbatch, and a resource left in the
// cache would answer for the next test's file.
class EventResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { VFileAccessManager::GetInstance().AddDataRoot(m_dir.Path().c_str()); }
  void TearDown() override {
    Manager().DeleteAllResources();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // Opening the stream truncates an existing file, so writing the same name again replaces its
  // content. The stream closes on return, which flushes the text before a load reads it. Binary
  // mode keeps corrupted and cut bytes exactly as given.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(m_dir.File(name), std::ios::binary);
    out << text;
  }
  // Batch names are relative to the data root, here the test's own directory.
  std::string Path(const std::string& name) const { return name; }
  VEventObjectResourceManager& Manager() { return VEventObjectResourceManager::GlobalManager(); }

  // (key, m_ID, layer bit) of every record of a table.
  static std::set<std::tuple<int, int, int>> Keys(const VEventInfoTable& table) {
    std::set<std::tuple<int, int, int>> keys;
    for (const auto& e : table) {
      // Holds for level tables too, where the record's m_iGenerateID must have been rewritten to
      // the level key.
      EXPECT_EQ(e.first, e.second->m_iGenerateID);
      keys.emplace(e.first, e.second->m_ID, e.second->iLayerBitmask);
    }
    return keys;
  }

  TempDir m_dir;
  EventLogCapture m_log;
};

}  // namespace

TEST_F(EventResourceTest, ManagerIsNamedAndCachesByName) {
  EXPECT_STREQ(Manager().GetManagerName(), "EventObjectResourceManager");
  EXPECT_EQ(&Manager(), &VEventObjectResourceManager::GlobalManager());
  EXPECT_EQ(VResourceSystem::FindManager("EventObjectResourceManager"), &Manager());
  Write("A.vbatch", Batch(Box(1, 1, "Common")));
  VEventObjectResource* a = Manager().LoadEventObjectFile(Path("A").c_str());  // the extension is added
  ASSERT_TRUE(a);
  EXPECT_EQ(std::string(a->GetFilename()), Path("A.vbatch"));
  EXPECT_EQ(Manager().LoadEventObjectFile(Path("A.vbatch").c_str()), a);
  // Names are matched without regard to case, so three spellings give one resource and the count
  // stays at 1.
  EXPECT_EQ(Manager().LoadEventObjectFile(Path("a.VBATCH").c_str()), a);
  EXPECT_EQ(Manager().GetResourceCount(), 1);
  EXPECT_EQ(a->GetIDTable().size(), 1u);
  Manager().DeleteAllResources();
  EXPECT_EQ(Manager().GetResourceCount(), 0);
}

TEST_F(EventResourceTest, AFileThatCannotBeReadLeavesNoResource) {
  Write("broken.vbatch", "<root><Batchs eventtype=\"EventBox\">" + Box(1, 1, "Common"));  // cut short
  Write("empty.vbatch", "");
  for (const char* name : {"missing.vbatch", "broken.vbatch", "empty.vbatch"}) {
    SCOPED_TRACE(name);
    // Cleared for each name, so that the message found below belongs to this file and not to the
    // one before.
    m_log.Clear();
    EXPECT_EQ(Manager().LoadEventObjectFile(Path(name).c_str()), nullptr);
    EXPECT_EQ(Manager().GetResourceCount(), 0);
    EXPECT_TRUE(m_log.Contains("could not be loaded"));
  }
  EXPECT_EQ(Manager().LoadEventObjectFile(""), nullptr);
  EXPECT_EQ(Manager().LoadEventObjectFile(nullptr), nullptr);
}

TEST_F(EventResourceTest, LevelTablesMergeCommonAndTheMaskLayers) {
  // m_ID 7 on Common and on Stage02; m_ID 8 on Normal and on Expert; m_ID 9 without a layer; m_ID 10 on Stage25.
  Write("L.vbatch", Batch(Box(7, 7, "Common") + Box(7, 600007, "Stage02") + Box(8, 200008, "Normal") +
                          Box(8, 400008, "Expert") + Box(9, 9, "Nowhere") + Box(10, 2900010, "Stage25")));
  const VEventObjectResourcePtr r = Manager().LoadEventObjectFile(Path("L.vbatch").c_str());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->GetIDTable().size(), 6u);
  using K = std::set<std::tuple<int, int, int>>;
  // Mask 32 admits the Stage02 record of m_ID 7, which beats the Common one (32 > 1). The key is
  // (3 + 1) * 100000 + 7 = 400007. Both records of m_ID 8 lie outside the mask.
  EXPECT_EQ(Keys(r->GetLevelInfoTable(3, false, 32)), (K{{400007, 7, 32}}));
  EXPECT_EQ(Keys(r->GetLevelInfoTable(0, false, 2)), (K{{100007, 7, 1}, {100008, 8, 2}}));
  // Mask 10 is 2 | 8, so both records of m_ID 8 are admitted and Expert (8) wins over Normal (2).
  EXPECT_EQ(Keys(r->GetLevelInfoTable(1, false, 10)), (K{{200007, 7, 1}, {200008, 8, 8}}));
  EXPECT_EQ(Keys(r->GetLevelInfoTable(27, true, 1 << 28)), (K{{2800007, 7, 1}, {2800010, 10, 1 << 28}}));
  // Only the call just above passed true as its second argument. The earlier calls with false
  // built their tables without changing the current level.
  EXPECT_EQ(r->GetCurrentLevel(), 27);
  // Built once: a later mask does not change the table.
  EXPECT_EQ(&r->GetLevelInfoTable(0, false, 8), &r->GetLevelInfoTable(0, false, 2));
  EXPECT_EQ(Keys(r->GetLevelInfoTable(0, false, 8)), (K{{100007, 7, 1}, {100008, 8, 2}}));
  // A negative mask answers every record as read, the layer-less one included.
  EXPECT_EQ(&r->GetLevelInfoTable(5, true, -1), &r->GetIDTable());
  // Even with true, a negative mask leaves the current level alone: it is still 27, not 5.
  EXPECT_EQ(r->GetCurrentLevel(), 27);
  // Building the level tables renumbers copies. The record that became 400007 on level 3 keeps
  // 600007 in the ID table.
  EXPECT_EQ(r->GetIDTable().at(600007)->m_iGenerateID, 600007);
}

// Many records (the level table orders them in bulk), several per m_ID over the layers and
// some on the same layer: one record per key, the higher layer bit winning, the earlier
// record of the ID table on a tie.
TEST_F(EventResourceTest, LargeLevelTablesKeepTheWinnerOfEachIdentifier) {
  static const char* const kLayers[] = {"Common", "Normal", "VeryHard", "Expert", "Stage01", "Stage02"};
  std::string boxes;
  // 37 shares no factor with 150, so each m_ID from -20 to 129 comes up six times, 150 boxes
  // apart. Over 150 boxes the layer index moves by 250, which is 4 modulo 6, so an m_ID meets
  // three layers twice each and ties are certain. 7919 shares no factor with 900, so the 900
  // generate ids are distinct and out of file order. m_fRotation holds i and tells which of two
  // tied records won.
  for (int i = 0; i < 900; ++i)
    boxes += "<B boxtype=\"eEventBoxType_Start\"><m_ID value=\"" + std::to_string((i * 37) % 150 - 20) +
             "\"/><m_iGenerateID value=\"" + std::to_string(((i * 7919) % 900) * 3 - 1000) + "\"/><iLayerBitmask value=\"" +
             kLayers[(i * 5 / 3) % 6] + "\"/><m_fRotation value=\"" + std::to_string(i) + "\"/></B>";
  Write("Many.vbatch", Batch(boxes));
  const VEventObjectResourcePtr r = Manager().LoadEventObjectFile(Path("Many.vbatch").c_str());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->GetIDTable().size(), 900u);
  for (int level : {0, 3, 27})
    for (int mask : {0, 2, 8 | 16, 0x3E}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", mask " << mask);
      // The winner of each key by a walk over the ID table.
      std::map<int, const VEventObjectInfo*> expected;
      for (const auto& e : r->GetIDTable()) {
        const VEventObjectInfo* record = e.second.get();
        // Common (1) passes whatever the mask is, so mask 0 leaves the Common records alone.
        if (record->iLayerBitmask != 1 && (record->iLayerBitmask & mask) == 0) continue;
        const VEventObjectInfo*& winner = expected[(level + 1) * 100000 + record->m_ID];
        // The strict comparison keeps the earlier record on a tie. It is unsigned so that a record
        // on bit 31 would rank highest instead of counting as negative.
        if (!winner || (uint32_t)record->iLayerBitmask > (uint32_t)winner->iLayerBitmask) winner = record;
      }
      VEventObjectResource fresh;  // a table is built once per level: each mask from its own copy of the file
      fresh.SetFilename(Path("Many.vbatch").c_str());
      ASSERT_TRUE(fresh.Reload());
      const VEventInfoTable& table = fresh.GetLevelInfoTable(level, false, mask);
      ASSERT_EQ(table.size(), expected.size());
      // Both containers are walked in step, so the level table must iterate in ascending key order
      // as std::map does. The size check above keeps want from running past the end.
      auto want = expected.begin();
      for (const auto& e : table) {
        EXPECT_EQ(e.first, want->first);
        EXPECT_EQ(e.second->m_iGenerateID, want->first);
        EXPECT_EQ(e.second->m_ID, want->second->m_ID);
        EXPECT_EQ(e.second->iLayerBitmask, want->second->iLayerBitmask);
        EXPECT_EQ(e.second->m_fRotation, want->second->m_fRotation);
        ++want;
      }
    }
}

TEST_F(EventResourceTest, LevelsOutsideTheTablesAnswerEmptyWithALogLine) {
  Write("L.vbatch", Batch(Box(1, 1, "Common")));
  const VEventObjectResourcePtr r = Manager().LoadEventObjectFile(Path("L.vbatch").c_str());
  ASSERT_TRUE(r);
  // The last value is the smallest int, written as a difference because 2147483648 does not fit an
  // int literal.
  for (int level : {-1, 28, 1000, -2147483647 - 1}) {
    m_log.Clear();
    EXPECT_TRUE(r->GetLevelInfoTable(level, true, 1).empty()) << level;
    EXPECT_TRUE(m_log.Contains("outside 0..27")) << level;
  }
  // The rejected calls passed true, yet none of them became the current level.
  EXPECT_EQ(r->GetCurrentLevel(), -1);
}

// For level 0 the key would be 100000 + 2147483647, beyond the int range. That record alone is
// dropped with a log line, and m_ID 5 still gets 100005.
TEST_F(EventResourceTest, IdentifiersThatWouldOverflowAreSkipped) {
  Write("L.vbatch", Batch(Box(2147483647, 1, "Common") + Box(5, 2, "Common")));
  const VEventObjectResourcePtr r = Manager().LoadEventObjectFile(Path("L.vbatch").c_str());
  ASSERT_TRUE(r);
  const VEventInfoTable& t = r->GetLevelInfoTable(0, true, 1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t.begin()->first, 100005);
  EXPECT_TRUE(m_log.Contains("does not fit level 0"));
}

TEST_F(EventResourceTest, UnloadEmptiesAndReloadStartsFromEmptyTables) {
  Write("R.vbatch", Batch(Box(1, 1, "Common") + Box(2, 2, "Normal")));
  // Held: the unload and the reloads call out, where a host may let go of every resource.
  const VEventObjectResourcePtr r = Manager().LoadEventObjectFile(Path("R.vbatch").c_str());
  ASSERT_TRUE(r);
  // Keys copies plain numbers, so the set stays usable after the unload has emptied the tables it
  // came from.
  auto first = Keys(r->GetLevelInfoTable(0, true, 2));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(r->DoUnload());
  EXPECT_FALSE(r->IsLoaded());
  EXPECT_TRUE(r->GetIDTable().empty());
  EXPECT_EQ(r->GetCurrentLevel(), -1);
  ASSERT_TRUE(r->DoReload());
  EXPECT_EQ(Keys(r->GetLevelInfoTable(0, true, 2)), first);
  // The file changes: a reload shows only what is in it now, with fresh level tables.
  Write("R.vbatch", Batch(Box(3, 3, "Common")));
  // No unload comes first here, so the reload itself has to drop the level 0 table built just
  // above. Otherwise the old keys 100001 and 100002 would still show.
  ASSERT_TRUE(r->Reload());
  EXPECT_EQ(r->GetIDTable().size(), 1u);
  EXPECT_EQ(Keys(r->GetLevelInfoTable(0, true, 2)), (std::set<std::tuple<int, int, int>>{{100003, 3, 1}}));
  // A reload of a file that went bad leaves everything empty.
  Write("R.vbatch", "<root>");
  EXPECT_FALSE(r->Reload());
  EXPECT_TRUE(r->GetIDTable().empty());
  EXPECT_TRUE(r->GetLevelInfoTable(0, true, 2).empty());
}

TEST_F(EventResourceTest, LeadingSeparatorIsDroppedUnlessItIsANetworkPath) {
  Write("S.vbatch", Batch(Box(1, 1, "Common")));
  // One leading slash or backslash is dropped and the rest is found under the data root. Two
  // backslashes begin a network path, which stays as it is and finds no file. Only the first
  // element spells out std::pair, which fixes the type of the other two.
  for (auto [name, readable] : {std::pair{"\\S.vbatch", true}, {"/S.vbatch", true}, {"\\\\S.vbatch", false}}) {
    VEventObjectResource r;
    r.SetFilename(name);
    EXPECT_EQ(r.Reload(), readable) << name;
  }
}

TEST_F(EventResourceTest, TruncatedFilesNeverCrashAndLoseNothingElse) {
  const std::string full = Batch(Box(1, 1, "Common") + Box(2, 2, "Normal", "eEventBoxType_MonsterSpawn"),
                                 "<P pointtype=\"eEventPointType_Escort\"><m_iGenerateID value=\"3\"/></P>");
  Write("good.vbatch", full);
  VEventObjectResource* good = Manager().LoadEventObjectFile(Path("good.vbatch").c_str());
  ASSERT_TRUE(good);
  for (size_t n = 0; n < full.size(); n += 7) {
    Write("cut.vbatch", full.substr(0, n));
    // The result is ignored on purpose: a cut file may load or fail, but it must not crash or harm
    // the next load.
    Manager().LoadEventObjectFile(Path("cut.vbatch").c_str());
    Manager().DeleteAllResources();
    // Deleting all resources ended the old pointer's use, so good is fetched anew in each round.
    good = Manager().LoadEventObjectFile(Path("good.vbatch").c_str());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->GetIDTable().size(), 3u);
  }
  // Corrupted bytes in the middle.
  std::string bad = full;
  // Sets the high bit on every 13th byte, so these bytes are no longer ASCII and may break tags,
  // names or values.
  for (size_t i = 10; i < bad.size(); i += 13) bad[i] = (char)(0x80 | (i & 0x7F));
  Write("bad.vbatch", bad);
  Manager().LoadEventObjectFile(Path("bad.vbatch").c_str());
  // The same pointer shows that loading the damaged file did not evict or replace a resource
  // already cached.
  EXPECT_EQ(Manager().FindResource(Path("good.vbatch").c_str()), good);
}

TEST(EventSampleBatch, SampleLevelLoadsByLayer) {
  const DataRootScope root(SampleDataPath(""));
  VEventObjectResourceManager& manager = VEventObjectResourceManager::GlobalManager();
  // The manager lets go of what the test loaded however it ends.
  struct Purge {
    ~Purge() { VEventObjectResourceManager::GlobalManager().DeleteAllResources(); }
  } const purge;
  VEventObjectResource* r = manager.LoadEventObjectFile("Maps\\Sample\\Sample");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetIDTable().size(), 11u);
  std::set<int> normal, stage02;
  for (const auto& e : r->GetLevelInfoTable(0, true, 2)) normal.insert(e.first);
  EXPECT_EQ(normal, (std::set<int>{100001, 100002, 100003, 100004, 100006, 100010, 100011}));
  for (const auto& e : r->GetLevelInfoTable(4, true, 32)) stage02.insert(e.first);
  // The ids 3 and 4 of the first set are missing under mask 32, so their records are not on
  // Common.
  EXPECT_EQ(stage02, (std::set<int>{500001, 500002, 500006, 500010, 500011}));
  // On Stage02 the start box is the Stage02 one.
  EXPECT_EQ(r->GetLevelInfoTable(4, true, 32).at(500001)->iLayerBitmask, 32);
}
