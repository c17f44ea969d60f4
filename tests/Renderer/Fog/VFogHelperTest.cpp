/*
 * Exercises VFogHelper, which keeps fog settings for three levels of a scene and stores them in
 * scripts/scenefog.xml, where the elements Level_1 to Level_3 fill indices 0 to 2. Tests put
 * values in through SetFogParameters or an XML text, then go through LoadSceneFog, SaveSceneFog or
 * the engine callbacks, and read back through GetFogParameters. While nothing is loaded, reads
 * answer with the world fog instead of the held levels, so checks on held values need a successful
 * load first. The world fog, data roots, callbacks and editor state are global to the process, so
 * the order of setup and teardown matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Base/VBaseLog.h"
#include "Base/VOnExit.h"
#include "Base/VFileAccessManager.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
// Every attribute a level can carry, with values that differ from field to field, so a value read
// into the wrong field shows up in the checks.
const char* kLevelAttrs =
    "DepthMode=\"1\" DepthStart=\"10\" DepthEnd=\"2000\" DepthColor=\"1,2,3,4\" HeightFogMode=\"2\" HeightFogDensity=\"0.5\" "
    "HeightFogColor=\"5,6,7,8\" HeightFogColorOffset=\"9,10,11,12\" HeightFogHalfDensityHeight=\"300\" HeightFogOffset=\"4\" "
    "HeightFogStart=\"5\" HeightFogEnd=\"600\" HeightFogAddScattering=\"true\" MaskSky=\"false\"";

// A working directory with a fog file.
struct FogFixture : ::testing::Test {
  TempDir dir;
  // Held by pointer so that the helper is built after the data root is added and destroyed before
  // the roots are cleared. Its constructor registers callbacks and its destructor removes them, so
  // its lifetime must not reach past the test.
  std::unique_ptr<VFogHelper> fog;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str());
    fog = std::make_unique<VFogHelper>();
  }
  void TearDown() override {
    fog.reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Write(const std::string& text) {
    std::filesystem::create_directories(dir.File("scripts"));
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. Binary mode writes the text byte for byte, which the comparison in
    // SaveLeavesAnUnreadableFileAlone relies on.
    std::ofstream(dir.File("scripts/scenefog.xml"), std::ios::binary) << text;
  }
  std::string Read() { return TempDir::Read(dir.File("scripts/scenefog.xml")); }
};

// Counts only the direct children of the root element; a text without a root gives 0.
int CountScenes(const std::string& text) {
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  int n = 0;
  if (doc.RootElement())
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("Scene"); e; e = e->NextSiblingElement("Scene")) ++n;
  return n;
}
}  // namespace

TEST(FogHelperScene, MatchingRules) {
  VFogHelper fog;
  // The scene is what gets loaded, the entry is the Name in the file. Names match when they are
  // equal, when a non-empty scene name occurs inside the entry, or when both are the same without
  // directory and extension: "Maps/Dungeon01.vscene" and "Other\Dungeon01.xml" both come down to
  // "Dungeon01".
  struct Case {
    const char* scene;
    const char* entry;
    bool match;
  } cases[] = {
      {"Maps\\Dungeon01.vscene", "Maps\\Dungeon01.vscene", true},   // equal
      {"Maps\\Dungeon01.vscene", "Old\\Maps\\Dungeon01.vscene.bak", true},  // scene inside the entry
      {"Maps\\Dungeon01.vscene", "Dungeon01", true},                // bare file names
      {"Maps/Dungeon01.vscene", "Other\\Dungeon01.xml", true},
      {"Maps\\Dungeon01.vscene", "dungeon01", false},               // letter case counts
      {"Maps\\Dungeon01.vscene", "Dungeon02", false},
      {"Dungeon01", "Maps\\Dungeon01.vscene", true},                // substring
      {"", "Dungeon01", false},                                     // an empty scene name is no substring match
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fog.CheckScene(c.scene, c.entry), c.match) << c.scene << " / " << c.entry;
}

TEST_F(FogFixture, LoadReadsTheFirstMatchingEntry) {
  // Both the second and the third entry match by bare file name, so file order decides. Had the
  // last match won, DepthEnd would be 9 and not 2000.
  Write(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>") + "<Scene Name=\"Town\"><Level_1 DepthEnd=\"1\"/></Scene>" +
        "<Scene Name=\"Dungeon01\"><Level_1 " + kLevelAttrs + "/><Level_2 DepthEnd=\"2222\"/><Level_3 DepthStart=\"33\"/></Scene>" +
        "<Scene Name=\"Maps\\Dungeon01\"><Level_1 DepthEnd=\"9\"/></Scene></root>");
  ASSERT_TRUE(fog->LoadSceneFog("Maps\\Dungeon01.vscene"));
  EXPECT_TRUE(fog->IsLoaded());
  const VFogParameters& l0 = fog->GetFogParameters(0);
  EXPECT_EQ(l0.depthMode, 1);
  EXPECT_EQ(l0.fDepthStart, 10.0f);
  EXPECT_EQ(l0.fDepthEnd, 2000.0f);
  EXPECT_EQ(l0.iDepthColor, VColorRef(1, 2, 3, 4));
  EXPECT_EQ(l0.heightFogMode, 2);
  EXPECT_EQ(l0.fHeightFogDensity, 0.5f);
  EXPECT_EQ(l0.iHeightFogColor, VColorRef(5, 6, 7, 8));
  EXPECT_EQ(l0.iHeightFogColorOffset, VColorRef(9, 10, 11, 12));
  EXPECT_EQ(l0.fHeightFogHalfDensityHeight, 300.0f);
  EXPECT_EQ(l0.fHeightFogOffset, 4.0f);
  EXPECT_EQ(l0.fHeightFogStart, 5.0f);
  EXPECT_EQ(l0.fHeightFogEnd, 600.0f);
  EXPECT_TRUE(l0.bHeightFogAddScattering);
  EXPECT_FALSE(l0.bMaskSky);
  // Level_2 and Level_3 carry one attribute each, which shows that the values of Level_1 do not
  // spill over into the later levels.
  EXPECT_EQ(fog->GetFogParameters(1).fDepthEnd, 2222.0f);
  EXPECT_EQ(fog->GetFogParameters(2).fDepthStart, 33.0f);
  EXPECT_EQ(fog->GetFogParameters(2).fDepthEnd, 32000.0f);  // default kept
}

TEST_F(FogFixture, AbsentModesLoadZeroAndAbsentValuesStay) {
  Write("<root><Scene Name=\"A\"><Level_1 DepthStart=\"7\"/><Level_2/><Level_3/></Scene></root>");
  // These values are in place before the load to tell the two rules apart: a mode attribute that
  // is absent resets the mode to 0, here from 2 and 1, while an absent DepthEnd leaves 1234
  // standing.
  VFogParameters held;
  held.depthMode = 2;
  held.heightFogMode = 1;
  held.fDepthEnd = 1234.0f;
  fog->SetFogParameters(held, 0);
  ASSERT_TRUE(fog->LoadSceneFog("A"));
  EXPECT_EQ(fog->GetFogParameters(0).depthMode, 0);
  EXPECT_EQ(fog->GetFogParameters(0).heightFogMode, 0);
  EXPECT_EQ(fog->GetFogParameters(0).fDepthEnd, 1234.0f);
  EXPECT_EQ(fog->GetFogParameters(0).fDepthStart, 7.0f);
}

TEST_F(FogFixture, MissingLevelElementIsSkippedForThatLevel) {
  Write("<root><Scene Name=\"A\"><Level_1 DepthEnd=\"11\"/><Level_3 DepthEnd=\"33\"/></Scene></root>");
  VFogParameters held;
  // With no Level_2 element, index 1 is not touched at all. Even depthMode stays 3, whereas an
  // element that is present but lacks the attribute would set it to 0.
  held.fDepthEnd = 2222.0f;
  held.depthMode = 3;
  fog->SetFogParameters(held, 1);
  ASSERT_TRUE(fog->LoadSceneFog("A"));
  EXPECT_EQ(fog->GetFogParameters(0).fDepthEnd, 11.0f);
  EXPECT_EQ(fog->GetFogParameters(1), held);
  EXPECT_EQ(fog->GetFogParameters(2).fDepthEnd, 33.0f);
}

TEST_F(FogFixture, EntryWithoutNameTakesThePreviousName) {
  Write("<root><Scene Name=\"Town\"><Level_1 DepthEnd=\"1\"/></Scene><Scene><Level_1 DepthEnd=\"2\"/></Scene>"
        "<Scene Name=\"Other\"><Level_1 DepthEnd=\"3\"/></Scene></root>");
  // The nameless second entry counts as "Town" too, but the first match wins, so the result is 1
  // and not 2.
  ASSERT_TRUE(fog->LoadSceneFog("Town"));
  EXPECT_EQ(fog->GetFogParameters(0).fDepthEnd, 1.0f);
  Write("<root><Scene><Level_1 DepthEnd=\"2\"/></Scene><Scene Name=\"Other\"/></root>");
  // An empty scene name matches only an empty entry name, so "Other" cannot be what makes this
  // load succeed.
  VFogHelper other;
  EXPECT_TRUE(other.LoadSceneFog(""));  // a first entry without a name is named ""
}

TEST_F(FogFixture, MissingBrokenOrRootlessFilesLoadNothing) {
  EXPECT_FALSE(fog->LoadSceneFog("A"));
  // Apart from the entry for "B", which parses but does not match, these are empty, cut off or
  // without a root element. The last one lacks only the closing root tag, and that is enough to
  // reject the whole file.
  const char* bad[] = {"", "<root><Scene Name=\"A\"><Level_1 DepthEnd=\"5\"", "not xml at all", "<?xml version=\"1.0\"?>",
                       "<root><Scene Name=\"B\"/></root>", "<root><Scene Name=\"A\"><Level_1 DepthEnd=\"x\" DepthColor=\"1\" MaskSky=\"maybe\"/></Scene>"};
  for (const char* text : bad) {
    Write(text);
    Vision::Error.ClearRecords();
    EXPECT_FALSE(fog->LoadSceneFog("A")) << text;
    EXPECT_FALSE(fog->IsLoaded());
    // After a failed load the helper still counts as not loaded, so this read gives the world fog.
    EXPECT_EQ(fog->GetFogParameters(0), VisWorld_cl::GetInstance().GetFogParameters());
  }
  // Unreadable values leave the fields as they were.
  Write("<root><Scene Name=\"A\"><Level_1 DepthEnd=\"x\" DepthColor=\"1\" MaskSky=\"maybe\" DepthStart=\"1e999\"/></Scene></root>");
  // With the root closed, the same entry loads, since a bad value does not fail the load. "x" is
  // no number, "1" is too short for a colour, "maybe" is no boolean and 1e999 does not fit a
  // float, so each field keeps its default.
  ASSERT_TRUE(fog->LoadSceneFog("A"));
  EXPECT_EQ(fog->GetFogParameters(0).fDepthEnd, 32000.0f);
  EXPECT_EQ(fog->GetFogParameters(0).iDepthColor, VColorRef(140, 120, 100, 255));
  EXPECT_TRUE(fog->GetFogParameters(0).bMaskSky);
  EXPECT_EQ(fog->GetFogParameters(0).fDepthStart, 0.0f);  // out of range: kept
}

TEST_F(FogFixture, UnparsableFileIsReportedAndNothingElseIsLost) {
  Write("<root><Scene Name=\"A\"><Level_1 DepthEnd=\"5\"");
  VFogParameters held;
  held.fDepthEnd = 42.0f;
  fog->SetFogParameters(held, 2);
  // Static because the handler below captures nothing and could not reach an ordinary local.
  static std::vector<std::string> s_warnings;
  const VBaseLog::WarningHandler old = VBaseLog::SetHandler([](const char* t) { s_warnings.emplace_back(t); });
  // Puts the old handler back if the test is left early. The explicit call below does so before
  // the checks; setting the same handler twice changes nothing.
  const VOnExit putBack([old] { VBaseLog::SetHandler(old); });
  EXPECT_FALSE(fog->LoadSceneFog("A"));
  VBaseLog::SetHandler(old);
  ASSERT_EQ(s_warnings.size(), 1u);
  EXPECT_NE(s_warnings[0].find("scenefog.xml"), std::string::npos);
  fog->OnSceneLoaded("A");  // falls back to the world fog, as without a file
  EXPECT_EQ(fog->GetFogParameters(2), Vision::World.GetFogParameters());
}

TEST_F(FogFixture, FileIsFoundWhateverTheLetterCase) {
  // Directory, file name and extension all differ in case from the path that Write uses, which
  // matters on file systems that tell case apart.
  std::filesystem::create_directories(dir.File("Scripts"));
  std::ofstream(dir.File("Scripts/SceneFog.XML")) << "<root><Scene Name=\"A\"><Level_1 DepthEnd=\"5\"/></Scene></root>";
  ASSERT_TRUE(fog->LoadSceneFog("A"));
  EXPECT_EQ(fog->GetFogParameters(0).fDepthEnd, 5.0f);
}

TEST_F(FogFixture, SceneWithoutEntryTakesTheWorldFogAndDeInitFallsBack) {
  VFogParameters world;
  world.fDepthEnd = 777.0f;
  world.iDepthColor = VColorRef(1, 1, 1, 1);
  Vision::World.SetFogParameters(world);
  Write("<root><Scene Name=\"Town\"/></root>");
  // Goes through the engine event instead of calling the helper, so the registration made by the
  // constructor is covered as well.
  VisSceneLoadedDataObject_cl data(&Vision::Callbacks.OnSceneLoadFinished, "Maps\\Nowhere.vscene");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&data);
  ASSERT_TRUE(fog->IsLoaded());
  // A scene without an entry still ends up loaded, with the world fog copied into all three
  // levels.
  for (int l = 0; l < 3; ++l) EXPECT_EQ(fog->GetFogParameters(l), world);
  VFogParameters changed = world;
  changed.fDepthEnd = 1.0f;
  Vision::World.SetFogParameters(changed);
  EXPECT_EQ(fog->GetFogParameters(0), world);     // the copy
  EXPECT_EQ(fog->GetFogParameters(5), changed);   // outside 0..2: the world
  EXPECT_EQ(fog->GetFogParameters(-1), changed);
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  EXPECT_FALSE(fog->IsLoaded());
  // Once the world is torn down the copies no longer count, and level 0 follows the current world
  // fog again.
  EXPECT_EQ(fog->GetFogParameters(0), changed);
}

TEST_F(FogFixture, SetFogParametersIgnoresLevelsOutsideTheTable) {
  VFogParameters p;
  p.fDepthEnd = 5.0f;
  // 3 and -1 lie just beyond the two ends of the valid range 0 to 2.
  fog->SetFogParameters(p, 3);
  fog->SetFogParameters(p, -1);
  fog->OnSceneLoaded("x");
  for (int l = 0; l < 3; ++l) EXPECT_NE(fog->GetFogParameters(l).fDepthEnd, 5.0f);
}

TEST_F(FogFixture, SaveCreatesTheFileAndReadsBack) {
  VFogParameters p[3];
  for (int l = 0; l < 3; ++l) {
    p[l].depthMode = l;
    // Gives 1000.5, 1001.5 and 1002.5, so swapped levels would be noticed. The densities below,
    // such as 0.1, have no exact binary form, so the exact comparison at the end needs the saved
    // text to read back to the same float.
    p[l].fDepthEnd = 1000.5f + l;
    p[l].fHeightFogDensity = 0.1f * (l + 1);
    p[l].iHeightFogColor = VColorRef(10, 20, 30, (uint8_t)(40 + l));
    p[l].bHeightFogAddScattering = l == 1;
    fog->SetFogParameters(p[l], l);
  }
  // Saving writes the held levels even though nothing is loaded, when GetFogParameters would
  // answer with the world fog.
  fog->SaveSceneFog("Maps\\A.vscene");
  const std::string text = Read();
  // The searched text stops before the end of the declaration, which leaves room for further
  // attributes in it.
  EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\""), std::string::npos);
  EXPECT_NE(text.find("<root>"), std::string::npos);
  // The equals sign added to each name keeps HeightFogColorOffset from passing for a missing
  // HeightFogColor.
  for (const char* attr : {"DepthMode", "DepthStart", "DepthEnd", "DepthColor", "HeightFogMode", "HeightFogDensity", "HeightFogColor",
                           "HeightFogColorOffset", "HeightFogHalfDensityHeight", "HeightFogOffset", "HeightFogStart", "HeightFogEnd",
                           "HeightFogAddScattering", "MaskSky"})
    EXPECT_NE(text.find(std::string(attr) + "="), std::string::npos) << attr;
  EXPECT_FALSE(fog->IsLoaded());  // saving does not change the levels
  // A fresh helper has none of the values set above, so what it returns must come from the file.
  VFogHelper reader;
  ASSERT_TRUE(reader.LoadSceneFog("Maps\\A.vscene"));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(reader.GetFogParameters(l), p[l]) << l;
}

TEST_F(FogFixture, SaveAddsUnknownScenesAndUpdatesKnownOnesInPlace) {
  Write("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Scene Name=\"Town\"><Level_1 DepthEnd=\"1\"/><Level_2/><Level_3/></Scene></root>");
  VFogParameters p;
  p.fDepthEnd = 4444.0f;
  fog->SetFogParameters(p, 0);
  fog->SaveSceneFog("Dungeon");
  EXPECT_EQ(CountScenes(Read()), 2);
  p.fDepthEnd = 5555.0f;
  fog->SetFogParameters(p, 0);
  // The second save finds the entry made by the first and overwrites it, so the count stays at 2
  // while DepthEnd goes from 4444 to 5555.
  fog->SaveSceneFog("Dungeon");
  EXPECT_EQ(CountScenes(Read()), 2);
  VFogHelper reader;
  ASSERT_TRUE(reader.LoadSceneFog("Dungeon"));
  EXPECT_EQ(reader.GetFogParameters(0).fDepthEnd, 5555.0f);
  // Saving one scene must carry the entries of the others over unchanged.
  VFogHelper town;
  ASSERT_TRUE(town.LoadSceneFog("Town"));
  EXPECT_EQ(town.GetFogParameters(0).fDepthEnd, 1.0f);
  // Saving matches names exactly: a scene path is a new entry even though it would load "Dungeon".
  fog->SaveSceneFog("Maps\\Dungeon.vscene");
  EXPECT_EQ(CountScenes(Read()), 3);
}

TEST_F(FogFixture, SaveCompletesAnEntryThatLacksLevels) {
  // Only Level_2 exists, so saving has to create Level_1 and Level_3. Without them the reader
  // would keep its default DepthEnd there instead of 9.
  Write("<root><Scene Name=\"A\"><Level_2 DepthEnd=\"2\"/></Scene></root>");
  VFogParameters p;
  p.fDepthEnd = 9.0f;
  for (int l = 0; l < 3; ++l) fog->SetFogParameters(p, l);
  fog->SaveSceneFog("A");
  VFogHelper reader;
  ASSERT_TRUE(reader.LoadSceneFog("A"));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(reader.GetFogParameters(l).fDepthEnd, 9.0f);
}

TEST_F(FogFixture, SaveLeavesAnUnreadableFileAlone) {
  Write("<root><Scene Name=\"A\"");
  fog->SaveSceneFog("A");
  // A file that cannot be parsed is not replaced by a new one, so whatever it still holds stays
  // available for repair by hand.
  EXPECT_EQ(Read(), "<root><Scene Name=\"A\"");
}

TEST(FogHelperInstance, CallbacksAndTheSingleInstance) {
  {
    VFogHelper fog;
    EXPECT_TRUE(Vision::Callbacks.OnSceneLoadFinished.IsRegistered(&fog));
    EXPECT_TRUE(Vision::Callbacks.OnWorldDeInit.IsRegistered(&fog));
    // The per-frame callback is registered only when the helper is built in the editor, as the
    // last test shows.
    EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&fog));
  }
  // A count of zero also requires that no helper from an earlier test is still alive.
  EXPECT_EQ(Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount(), 0);
  EXPECT_EQ(Vision::Callbacks.OnWorldDeInit.GetCallbackCount(), 0);
  VFogHelper::SetInstance(new VFogHelper());
  EXPECT_NE(VFogHelper::GetInstance(), nullptr);
  VFogHelper::RemoveInstance();
  EXPECT_EQ(VFogHelper::GetInstance(), nullptr);
  VFogHelper::RemoveInstance();  // nothing left: harmless
}

TEST(FogHelperInstance, EditorLoadsOnTheFirstFrameWhateverTheResult) {
  // Declared before the root scope, so the directory is deleted only after the data root has been
  // put back.
  TempDir dir;
  // The root and the editor as they were come back however the test ends.
  const DataRootScope root(dir.Path());
  std::filesystem::create_directories(dir.File("scripts"));
  std::ofstream(dir.File("scripts/scenefog.xml")) << "<root><Scene Name=\"Ed\"><Level_1 DepthEnd=\"12\"/></Scene></root>";
  // Must be in force before a helper is built, because the constructor looks at the editor state
  // to decide on the per-frame callback.
  const EditorScope editor(true, "Maps\\Ed.vscene");
  {
    VFogHelper fog;
    EXPECT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&fog));
    IVisCallbackDataObject_cl frame(&Vision::Callbacks.OnPerFrameSceneUpdate);
    // The event carries no scene name; the helper takes it from the editor, and "Maps\Ed.vscene"
    // matches "Ed" by bare file name.
    Vision::Callbacks.OnPerFrameSceneUpdate.TriggerCallbacks(&frame);
    EXPECT_TRUE(fog.IsLoaded());
    EXPECT_EQ(fog.GetFogParameters(0).fDepthEnd, 12.0f);
  }
  Vision::Editor.SetSceneFileName("Maps\\Unknown.vscene");
  // The first helper is gone by now, so the next frame event reaches only this one.
  VFogHelper fog;
  IVisCallbackDataObject_cl frame(&Vision::Callbacks.OnPerFrameSceneUpdate);
  Vision::Callbacks.OnPerFrameSceneUpdate.TriggerCallbacks(&frame);
  // On this path the helper counts as loaded even without a matching entry. Unlike after a scene
  // load event, the world fog is not copied in.
  EXPECT_TRUE(fog.IsLoaded());
  EXPECT_EQ(fog.GetFogParameters(0), VFogParameters());  // the defaults stay
}
