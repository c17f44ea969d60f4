#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "Base/VOnExit.h"
#include "Base/VThreadedTask.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineScopes.h"
#include "Base/VTrace.h"

TEST(PluginManager, LoadsInitialisesAndUnloadsAPlugin) {
  const PluginScope plugins;  // unloaded at the end if the test did not unload it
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
  const PluginScope plugins;  // unloaded at the end if the test did not unload it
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

// A plug-in whose start throws an exception of one of its own classes: the exception goes on
// to the host, the plug-in is not loaded, and its library stays mapped, so that the host
// reads the exception (its what() and its type are the library's) after LoadEnginePlugin
// returned, and lets it go.
TEST(PluginManager, AStartThatThrowsAnExceptionOfThePluginsOwnClassLeavesItReadable) {
  VisPluginManager_cl& pm = Vision::Plugins;
  for (int attempt = 0; attempt < 2; ++attempt) {  // loaded again: the same mapping, the same answer
    std::string text, type;
    try {
      pm.LoadEnginePlugin(QV_TEST_THROWING_PLUGIN);
      ADD_FAILURE() << "the start's exception did not go on";
    } catch (const std::exception& e) {
      text = e.what();
      type = typeid(e).name();
    }
    EXPECT_EQ(text, "the throwing plug-in's start failed") << attempt;
    EXPECT_THAT(type, ::testing::HasSubstr("ThrowingStartFailure")) << attempt;
    EXPECT_EQ(pm.GetPluginCount(), 0) << attempt;
    EXPECT_EQ(pm.FindPlugin("ThrowingStartPlugin"), nullptr) << attempt;
  }
  EXPECT_THAT(VTrace::GetLines("throwingplugin"), ::testing::ElementsAre("init", "init"));
}

TEST(PluginManager, EntitiesOfAPluginClassGoWithThePlugin) {
  // The engine stops at the end with the plug-ins loaded since, however the test ends.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr);
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3(0, 0, 0));
  ASSERT_NE(e, nullptr);
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  Vision::Error.ClearRecords();
  Vision::Plugins.UnloadAllEnginePlugins();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_THAT(Vision::Error.GetWarnings()[0], ::testing::HasSubstr("TestPluginEntity"));
}

// An entity of the plug-in's class removed already (its disposal waits for the frame's end)
// goes with the plug-in too: the frame's end comes after its code is gone.
TEST(PluginManager, AnEntityOfAPluginClassRemovedBeforeTheUnloadGoesWithThePlugin) {
  // The engine stops at the end with the plug-ins loaded since, however the test ends.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr);
  const VWeakRef<VisBaseEntity_cl> removed = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3(0, 0, 0));
  ASSERT_TRUE(removed.Get());
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  removed->Remove();
  Vision::Error.ClearRecords();
  Vision::Plugins.UnloadAllEnginePlugins();
  EXPECT_EQ(removed.Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  EXPECT_EQ(Vision::Game.HasRemovedEntities(), false);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
}

namespace {
// A report callback that runs an action once, at the first warning holding a text.
struct WarningAction {
  const char* text;
  std::function<void()> action;
  int heard = 0;
  static BOOL Call(const char* message, VisApiMessageType_e, void* self) {
    auto* w = static_cast<WarningAction*>(self);
    if (!strstr(message, w->text)) return TRUE;
    ++w->heard;
    if (auto once = std::move(w->action)) once();
    return TRUE;
  }
};

int CountEntitiesOfClass(const char* name) {
  int n = 0;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (strcmp(e->GetTypeId()->GetName(), name) == 0) ++n;
  return n;
}
}  // namespace

// The unload warns about every entity and component of the plug-in's classes it takes
// away; a report callback that hears a warning may make entities (the list being walked
// grows) or take the plug-in's components off their objects itself. The unload walks what
// still lives: every entity of the plug-in goes, every component of it comes off its
// object once, and the host's entities stay.
TEST(PluginManager, UnloadingSurvivesReportCallbacksThatChangeWhatItWalks) {
  struct Case {
    const char* name;
    const char* heard;  // the warning the callback acts on
    bool components;    // the plug-in's components sit on host entities
    int warnings;       // warnings of the unload
    int hostEntities;   // host entities left
  } cases[] = {
      {"entities made while an entity of the plug-in goes", "disposed with its plug-in", false, 3, 101},
      {"the plug-in's components taken off while one of them comes off", "taken off its object", true, 1, 2},
  };
  for (const Case& c : cases) {
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    const PluginScope plugins;
    ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr) << c.name;
    VType* componentType = VType::FindType("TestPluginComponent");
    ASSERT_NE(componentType, nullptr) << c.name;
    // The host entities are reached by weak reference: a level change asked for at a call out
    // takes them at the next safe point.
    std::vector<VisBaseEntityWeakRef> hosts;
    if (c.components) {
      for (int i = 0; i < 2; ++i) {
        hosts.emplace_back(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0)));
        ASSERT_TRUE(hosts.back()->AddComponent(static_cast<IVObjectComponent*>(componentType->CreateInstance()))) << c.name;
      }
    } else {
      for (int i = 0; i < 3; ++i) ASSERT_NE(Vision::Game.CreateEntity("TestPluginEntity", hkvVec3(0, 0, 0)), nullptr) << c.name;
      Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
    }
    WarningAction w{c.heard, [&] {
                      if (c.components) {
                        for (const VisBaseEntityWeakRef& h : hosts)
                          if (h.Get()) h->RemoveComponentsOfType(componentType);
                      } else {
                        for (int i = 0; i < 100; ++i) Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
                      }
                    }};
    Vision::Error.AddReportCallback(&WarningAction::Call, &w);
    Vision::Error.ClearRecords();
    Vision::Plugins.UnloadAllEnginePlugins();
    Vision::Error.RemoveReportCallback(&WarningAction::Call, &w);
    EXPECT_EQ((int)Vision::Error.GetWarnings().size(), c.warnings) << c.name;
    EXPECT_EQ(CountEntitiesOfClass("VisBaseEntity_cl"), c.hostEntities) << c.name;
    EXPECT_EQ(Vision::Game.GetEntityCount(), c.hostEntities) << c.name;
    for (const VisBaseEntityWeakRef& h : hosts) {
      ASSERT_NE(h.Get(), nullptr) << c.name;
      EXPECT_EQ(h->GetComponentCount(), 0) << c.name;
    }
  }
}

// UnloadAllEnginePlugins asked for from inside a call out (here a frame's handler) meets
// the refusal of the plug-in it would unload first: it stops there, once, and the plug-ins
// stay until the host asks again outside.
TEST(PluginManager, UnloadingAllFromInsideACallOutStopsAtTheFirstRefusal) {
  // The engine stops at the end with the plug-ins loaded since, however the test ends.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr);
  // A second refusal would be the same one again: the callback ends the loop with an
  // exception instead of letting it run on.
  WarningAction refusals{"cannot be unloaded from inside a call out", nullptr};
  struct Counter {
    WarningAction* w;
    static BOOL Call(const char* m, VisApiMessageType_e t, void* self) {
      WarningAction::Call(m, t, static_cast<Counter*>(self)->w);
      if (static_cast<Counter*>(self)->w->heard > 1) throw std::runtime_error("the unload asked again and again");
      return TRUE;
    }
  } counter{&refusals};
  Vision::Error.AddReportCallback(&Counter::Call, &counter);
  const VOnExit noCounter([&counter] { Vision::Error.RemoveReportCallback(&Counter::Call, &counter); });
  NamedRecorder unloadInFrame;
  unloadInFrame.onCall = [](IVisCallbackDataObject_cl*) { Vision::Plugins.UnloadAllEnginePlugins(); };
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&unloadInFrame);
  EXPECT_NO_THROW(Vision::RunFrame(0.0f));
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&unloadInFrame);
  EXPECT_EQ(refusals.heard, 1);
  EXPECT_NE(Vision::Plugins.FindPlugin("TestPlugin"), nullptr);
  Vision::Plugins.UnloadAllEnginePlugins();
  EXPECT_EQ(Vision::Plugins.FindPlugin("TestPlugin"), nullptr);
}

#ifdef QV_CALL_OUT_SWEEP
// The plug-in's de-initialisation throws as it begins (the host's exception where it is
// called): the exception goes on to the host, and the plug-in is still loaded, nothing of it
// undone; the next unload takes it whole.
TEST(PluginManager, AnUnloadWhoseDeInitialisationThrowsAsItBeginsLeavesThePluginLoaded) {
  const PluginScope plugins;  // unloaded at the end if the test did not unload it
  VisPluginManager_cl& pm = Vision::Plugins;
  IVisPlugin_cl* p = pm.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(p, nullptr) << pm.GetLastError();
  {
    bool thrown = false;
    ActAtCallOut host(1, [&](const VCallOutPlace& place) {
      if (std::strcmp(place.m_szFunction, "UnloadEnginePlugin") != 0) return;
      thrown = true;
      throw std::runtime_error("host failure");
    });
    EXPECT_THROW(pm.UnloadEnginePlugin(p), std::runtime_error);
    EXPECT_TRUE(thrown);
  }
  EXPECT_EQ(pm.FindPlugin("TestPlugin"), p);
  EXPECT_THAT(VTrace::GetLines("testplugin"), ::testing::ElementsAre("init"));
  EXPECT_NE(VModuleManager::FindModule("TestPlugin"), nullptr);
  EXPECT_TRUE(pm.UnloadEnginePlugin(p));
  EXPECT_THAT(VTrace::GetLines("testplugin"), ::testing::ElementsAre("init", "deinit"));
  EXPECT_EQ(VModuleManager::FindModule("TestPlugin"), nullptr);
  EXPECT_EQ(pm.GetPluginCount(), 0);
}
#endif

namespace {
class TaskObject : public VisTypedEngineObject_cl {};
class TaskComponent : public IVObjectComponent {};
// Makes objects of its own on the worker, each with a few components, and lets them go.
class MakesObjectsWithComponents : public VThreadedTask {
 public:
  void Run() override {
    for (int i = 0; i < 20000; ++i) {
      VSmartPtr<TaskObject> o = new TaskObject();
      for (int c = 0; c < 6; ++c) o->AddComponent(new TaskComponent());
      o->RemoveAllComponents();
    }
    m_bDone.store(true);
  }
  std::atomic<bool> m_bDone{false};
};
}  // namespace

// A census reads the class and the components of every live object: it is taken once the worker's
// tasks ended, so that none of the objects a task makes is half made or half destroyed meanwhile.
TEST(LibraryCensus, ACensusIsTakenOnceTheWorkersTasksEnded) {
  VSmartPtr<MakesObjectsWithComponents> task = new MakesObjectsWithComponents();
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  for (int census = 0; census < 3; ++census) {
    const VisLibraryCensus_cl taken = VisLibraryCensus_cl::Take(reinterpret_cast<const void*>(&VisLibraryCensus_cl::Take));
    EXPECT_TRUE(task->m_bDone.load()) << census;
  }
  VThreadManager::GetManager().WaitForTask(task, false);
}
