#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include "Base/VTrace.h"

TEST(PluginManager, LoadsInitialisesAndUnloadsAPlugin) {
  VisPluginManager_cl& pm = Vision::Plugins;
  IVisPlugin_cl* p = pm.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(p, nullptr) << pm.GetLastError();
  EXPECT_STREQ(p->GetPluginName(), "TestPlugin");
  EXPECT_EQ(pm.FindPlugin("testplugin"), p);
  EXPECT_TRUE(VModuleManager::FindModule("TestPlugin"));
  // The plug-in's classes are known to the factory while it is loaded.
  EXPECT_NE(VType::FindType("TestPluginEntity"), nullptr);
  // Loading again gives the same plug-in without a second init.
  EXPECT_EQ(pm.LoadEnginePlugin(QV_TEST_PLUGIN), p);
  EXPECT_EQ(pm.GetPluginCount(), 1);
  EXPECT_TRUE(pm.UnloadEnginePlugin("TestPlugin"));
  EXPECT_FALSE(pm.UnloadEnginePlugin(p));
  EXPECT_EQ(pm.GetPluginCount(), 0);
  EXPECT_THAT(VTrace::GetLines("testplugin"), ::testing::ElementsAre("init", "deinit"));
  EXPECT_EQ(VModuleManager::FindModule("TestPlugin"), nullptr);
  EXPECT_EQ(VType::FindType("TestPluginEntity"), nullptr);  // the library is closed
}

TEST(PluginManager, AnotherEntryNameCanBeGiven) {
  IVisPlugin_cl* p = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN, "GetEnginePlugin_TestAlias");
  ASSERT_NE(p, nullptr);
  Vision::Plugins.UnloadAllEnginePlugins();
  EXPECT_THAT(VTrace::GetLines("testplugin"), ::testing::ElementsAre("init", "deinit"));
}

TEST(PluginManager, FailuresAreReportedWithAClearTextAndLeaveNothingLoaded) {
  struct Case {
    const char* file;
    const char* entry;
    const char* text;
  } cases[] = {
      {"/nonexistent/libNothing.so", "GetEnginePlugin", "cannot load '/nonexistent/libNothing.so'"},
      {QV_TEST_NOENTRY_PLUGIN, "GetEnginePlugin", "has no entry 'GetEnginePlugin'"},
      {QV_TEST_PLUGIN, "GetEnginePlugin_Missing", "has no entry 'GetEnginePlugin_Missing'"},
      {QV_TEST_PLUGIN, "GetEnginePlugin_Null", "returned no plug-in"},
      {"", "GetEnginePlugin", "no file name"},
  };
  for (const Case& c : cases) {
    Vision::Error.ClearRecords();
    EXPECT_EQ(Vision::Plugins.LoadEnginePlugin(c.file, c.entry), nullptr) << c.file;
    EXPECT_THAT(Vision::Plugins.GetLastError(), ::testing::HasSubstr(c.text));
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_EQ(Vision::Error.GetWarnings()[0], Vision::Plugins.GetLastError());
  }
  EXPECT_EQ(Vision::Plugins.GetPluginCount(), 0);
  EXPECT_TRUE(VTrace::GetLines("testplugin").empty());
  EXPECT_EQ(Vision::Plugins.LoadEnginePlugin(nullptr), nullptr);
}

TEST(PluginManager, EntitiesOfAPluginClassGoWithThePlugin) {
  ASSERT_TRUE(Vision::Init());
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr);
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3(0, 0, 0));
  ASSERT_NE(e, nullptr);
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  Vision::Error.ClearRecords();
  Vision::Plugins.UnloadAllEnginePlugins();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_THAT(Vision::Error.GetWarnings()[0], ::testing::HasSubstr("TestPluginEntity"));
  Vision::DeInit();
}
