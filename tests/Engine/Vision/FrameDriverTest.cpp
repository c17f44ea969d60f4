#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <cstring>
#include <stdexcept>

#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisPath_cl.h"
#include "Vision/VisRenderHooks.h"

namespace {
struct HookRecorder : IVisCallbackHandler_cl {
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* r = static_cast<VisRenderHookDataObject_cl*>(d);
    char buf[32];
    snprintf(buf, sizeof(buf), "hook:0x%X", r->m_iEntryConst);
    Events().push_back(buf);
  }
};
}  // namespace

TEST(FrameDriver, InitAndDeInitRaiseTheirCallbacksOnce) {
  Events().clear();
  const EngineRunScope engine;
  NamedRecorder r;
  const VOnExit deregister([&r] {
    for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&r);
  });
  Vision::Callbacks.OnEngineInit.RegisterCallback(&r);
  Vision::Callbacks.OnEngineDeInit.RegisterCallback(&r);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(&r);
  EXPECT_FALSE(Vision::RunFrame(0.1f));  // not started
  EXPECT_TRUE(Vision::Init());
  EXPECT_FALSE(Vision::Init());
  EXPECT_TRUE(Vision::DeInit());
  EXPECT_FALSE(Vision::DeInit());
  EXPECT_THAT(Events(), ::testing::ElementsAre("cb:OnEngineInit", "cb:OnWorldDeInit", "cb:OnEngineDeInit"));
}

// A handler of the start throws: the exception goes on to the host, and the engine stops
// again first (the stop's handlers hear it), leaving nothing of the start behind: the engine
// is not running, the base library's warnings go where they went, and it starts again.
TEST(FrameDriver, AStartThatAHandlerInterruptsLeavesTheEngineStopped) {
  const std::vector<std::string> before = TakeEngineState();
  Events().clear();
  NamedRecorder r;
  r.onCall = [](IVisCallbackDataObject_cl* d) {
    if (d && d->m_pSender == &Vision::Callbacks.OnEngineInit) throw std::runtime_error("host failure");
  };
  Vision::Callbacks.OnEngineInit.RegisterCallback(&r);
  Vision::Callbacks.OnEngineDeInit.RegisterCallback(&r);
  EXPECT_THROW(Vision::Init(), std::runtime_error);
  EXPECT_FALSE(Vision::IsInitialized());
  EXPECT_THAT(Events(), ::testing::ElementsAre("cb:OnEngineInit", "cb:OnEngineDeInit"));
  Vision::Callbacks.OnEngineInit.DeregisterCallback(&r);
  Vision::Callbacks.OnEngineDeInit.DeregisterCallback(&r);
  EXPECT_EQ(TakeEngineState(), before);
  EXPECT_TRUE(Vision::Init());
  EXPECT_TRUE(Vision::DeInit());
  EXPECT_EQ(TakeEngineState(), before);
}

namespace {
// Where a callee of an unload or a stop throws the host's exception (once).
enum class StopThrower { WORLD_DEINIT, ENGINE_DEINIT, AN_ENTITY_DEINIT };

// A world to take down: three entities, a path and a light.
void MakeAWorldToTakeDown() {
  for (const char* key : {"A", "B", "C"}) Vision::Game.CreateEntity("TestEntity", hkvVec3(0, 0, 0))->SetEntityKey(key);
  VisPathPtr path = new VisPath_cl();
  Vision::Game.AddPath(path);
  Vision::Game.AddLightSource(new VisLightSource_cl(VIS_LIGHT_POINT));
}

// Arms the thrower: a handler (the caller deregisters it) or the first entity's DeInitFunction.
void ArmStopThrower(StopThrower where, NamedRecorder& r) {
  VisCallback_cl* callback = where == StopThrower::WORLD_DEINIT ? &Vision::Callbacks.OnWorldDeInit : &Vision::Callbacks.OnEngineDeInit;
  if (where == StopThrower::AN_ENTITY_DEINIT) {
    static_cast<TestEntity*>(Vision::Game.SearchEntity("A"))->onDeInit = [](TestEntity*) { throw std::runtime_error("host failure"); };
    return;
  }
  r.onCall = [&r](IVisCallbackDataObject_cl*) {
    r.onCall = nullptr;
    throw std::runtime_error("host failure");
  };
  callback->RegisterCallback(&r);
}

void DeregisterEverywhere(NamedRecorder& r) {
  for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&r);
}
}  // namespace

// An unload of the scene that a callee interrupts (a handler of the world's end, an
// entity's DeInitFunction) is carried out whole: every entity, path and light goes and the
// scene is unloaded, and then the host's exception goes on.
TEST(FrameDriver, AnUnloadThatACalleeInterruptsIsCarriedOutWhole) {
  for (StopThrower where : {StopThrower::WORLD_DEINIT, StopThrower::AN_ENTITY_DEINIT}) {
    SCOPED_TRACE(where == StopThrower::WORLD_DEINIT ? "a handler of the world's end" : "an entity's DeInitFunction");
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    NamedRecorder r;
    const VOnExit deregister([&r] { DeregisterEverywhere(r); });
    MakeAWorldToTakeDown();
    QV_SKIP_IF_GONE(!Vision::Game.SearchEntity("A"));  // removed by the host as it was made
    ArmStopThrower(where, r);
    EXPECT_THROW(Vision::UnloadScene(), std::runtime_error);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
    EXPECT_FALSE(Vision::Game.HasRemovedEntities());
    EXPECT_EQ(Vision::Game.GetPathCount(), 0);
    EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
    EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
    EXPECT_TRUE(Vision::RunFrame(0.1f));
  }
}

// A disposal of every entity asked for from a report callback waits for the next safe point:
// the scene's unload carries it out first, and an entity's DeInitFunction throws there. The
// unload goes on all the same: its handlers hear the world's end, every entity, path and
// light goes; then the host's exception goes on.
TEST(FrameDriver, AnUnloadWhoseWaitingChangeThrowsIsCarriedOutWhole) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  Events().clear();
  NamedRecorder worldEnd;
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(&worldEnd);
  const VOnExit deregister([&worldEnd] { DeregisterEverywhere(worldEnd); });
  MakeAWorldToTakeDown();
  QV_SKIP_IF_GONE(!Vision::Game.SearchEntity("A"));  // removed by the host as it was made
  static_cast<TestEntity*>(Vision::Game.SearchEntity("A"))->onDeInit = [](TestEntity*) { throw std::runtime_error("host failure"); };
  struct DisposeAllAsked {
    static BOOL Call(const char* message, VisApiMessageType_e, void*) {
      if (strstr(message, "dispose of every entity")) Vision::Game.DisposeAllEntities();
      return TRUE;
    }
  };
  Vision::Error.AddReportCallback(&DisposeAllAsked::Call);
  const VOnExit noCallback([] { Vision::Error.RemoveReportCallback(&DisposeAllAsked::Call); });
  Vision::Error.Warning("the host asks to dispose of every entity");
  QV_SKIP_IF_GONE(Vision::Game.GetEntityCount() != 3);  // the disposal waits (a sweep's host may not)
  EXPECT_THROW(Vision::UnloadScene(), std::runtime_error);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "cb:OnWorldDeInit"), 1);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_FALSE(Vision::Game.HasRemovedEntities());
  EXPECT_EQ(Vision::Game.GetPathCount(), 0);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
  EXPECT_TRUE(Vision::RunFrame(0.1f));
}

// The notices of a stop (at a scene's unload, the notice before a scene load and the world's
// end; at the engine's stop, the world's end and the engine's end) reach every handler
// whatever one throws: two host handlers throw, and the one registered after them still
// hears. The stop is carried out whole, the first exception goes on, the second is reported
// as a warning.
TEST(FrameDriver, EveryHandlerOfAStopsNoticeHearsItWhateverOneThrows) {
  struct Case {
    const char* name;
    VisCallback_cl* notice;
    bool engineStop;
  } cases[] = {
      {"the notice before a scene load, at an unload", &Vision::Callbacks.OnBeforeSceneLoaded, false},
      {"the world's end, at an unload", &Vision::Callbacks.OnWorldDeInit, false},
      {"the world's end, at the engine's stop", &Vision::Callbacks.OnWorldDeInit, true},
      {"the engine's end", &Vision::Callbacks.OnEngineDeInit, true},
  };
  const TempDir dir;
  {
    std::ofstream out(dir.File("s.xml"), std::ios::binary);
    out << "<scene version=\"1\"><entity class=\"TestEntity\" key=\"S\"/></scene>";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    ASSERT_TRUE(Vision::LoadScene(dir.File("s.xml").c_str()));
    int firstThrown = 0, secondThrown = 0, lastHeard = 0;
    NamedRecorder first, second, last;
    first.onCall = [&firstThrown](IVisCallbackDataObject_cl*) {
      if (firstThrown++ == 0) throw std::runtime_error("first host failure");
    };
    second.onCall = [&secondThrown](IVisCallbackDataObject_cl*) {
      if (secondThrown++ == 0) throw std::runtime_error("second host failure");
    };
    last.onCall = [&lastHeard](IVisCallbackDataObject_cl*) { ++lastHeard; };
    const VOnExit deregister([&] {
      for (NamedRecorder* r : {&first, &second, &last}) DeregisterEverywhere(*r);
    });
    for (NamedRecorder* r : {&first, &second, &last}) c.notice->RegisterCallback(r);
    Vision::Error.ClearRecords();
    std::string thrown;
    try {
      if (c.engineStop) Vision::DeInit();
      else Vision::UnloadScene();
    } catch (const std::runtime_error& e) {
      thrown = e.what();
    }
    EXPECT_EQ(thrown, "first host failure");
    EXPECT_EQ(firstThrown, 1);
    EXPECT_EQ(secondThrown, 1);
    EXPECT_EQ(lastHeard, 1);
    EXPECT_EQ(std::count_if(Vision::Error.GetWarnings().begin(), Vision::Error.GetWarnings().end(),
                            [](const std::string& w) { return w.find("second host failure") != std::string::npos; }),
              1);
    EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
    EXPECT_EQ(Vision::IsInitialized(), !c.engineStop);
  }
}

// A stop that a callee interrupts (a handler of the world's or the engine's end, an entity's
// DeInitFunction) is carried out whole: the engine stops and leaves nothing behind, and
// then the host's exception goes on; the engine starts again.
TEST(FrameDriver, AStopThatACalleeInterruptsIsCarriedOutWhole) {
  const std::vector<std::string> before = TakeEngineState();
  for (StopThrower where : {StopThrower::WORLD_DEINIT, StopThrower::ENGINE_DEINIT, StopThrower::AN_ENTITY_DEINIT}) {
    SCOPED_TRACE(where == StopThrower::WORLD_DEINIT    ? "a handler of the world's end"
                 : where == StopThrower::ENGINE_DEINIT ? "a handler of the engine's end"
                                                       : "an entity's DeInitFunction");
    {
      const EngineRunScope engine;
      ASSERT_TRUE(Vision::Init());
      NamedRecorder r;
      const VOnExit deregister([&r] { DeregisterEverywhere(r); });
      MakeAWorldToTakeDown();
      QV_SKIP_IF_GONE(!Vision::Game.SearchEntity("A"));  // removed by the host as it was made
      ArmStopThrower(where, r);
      EXPECT_THROW(Vision::DeInit(), std::runtime_error);
      EXPECT_FALSE(Vision::IsInitialized());
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
      EXPECT_EQ(Vision::Game.GetPathCount(), 0);
      EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
      EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
    }
    EXPECT_EQ(TakeEngineState(), before);
    EXPECT_TRUE(Vision::Init());
    EXPECT_TRUE(Vision::DeInit());
  }
}

TEST_F(EngineTest, OneFrameRunsItsStepsInOrder) {
  NamedRecorder r;
  HookRecorder hooks;
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnPerFrameSceneUpdate, &Vision::Callbacks.OnPerFrameSceneUpdateLate,
                             &Vision::Callbacks.OnFrameUpdatePreRender})
    cb->RegisterCallback(&r);
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(&hooks);
  TestEntity* e = Create("E");
  e->onThink = [](TestEntity* self) { self->Remove(); };
  Vision::Game.PostMsg(e, 5);
  TestEntity* f = Create("F");
  Vision::Game.PostMsg(f, 6);
  Events().clear();
  EXPECT_TRUE(Vision::RunFrame(0.25f));
  EXPECT_THAT(Events(), ::testing::ElementsAre("cb:OnPerFrameSceneUpdate", "think:E", "think:F",
                                               "cb:OnPerFrameSceneUpdateLate", "cb:OnFrameUpdatePreRender",
                                               "hook:0x1", "hook:0x8000", "hook:0x20000", "hook:0x200000", "hook:0x20000000",
                                               "hook:0x40000000", "hook:0x80000000",
                                               "msg:F:6", "deinit:E"));
  EXPECT_FLOAT_EQ(Vision::GetTimer()->GetTimeDifference(), 0.25f);
  EXPECT_FLOAT_EQ(Vision::GetTimer()->GetTime(), 0.25f);
  Vision::RunFrame(0.5f);
  EXPECT_FLOAT_EQ(Vision::GetTimer()->GetTime(), 0.75f);
  EXPECT_EQ(Vision::FrameDriver.GetFrameCount(), 2u);
  for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&r);
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(&hooks);
}

TEST_F(EngineTest, AnInstalledRenderFunctionReplacesTheDefaultHooks) {
  HookRecorder hooks;
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(&hooks);
  static float s_dt = -1;
  int calls = 0;
  Vision::FrameDriver.SetRenderFrameFunction([](float dt, void* user) { s_dt = dt; *static_cast<int*>(user) += 1; },
                                             &calls);
  Vision::RunFrame(0.5f);
  EXPECT_FLOAT_EQ(s_dt, 0.5f);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Events().empty());
  Vision::FrameDriver.SetRenderFrameFunction(nullptr);
  Vision::RunFrame(0.5f);
  EXPECT_EQ(Events().size(), std::size(kVisFrameHookEntries));  // the frame's seven entries
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(&hooks);
}

TEST_F(EngineTest, HandlersRegisteringAndDeregisteringDuringTheFrame) {
  NamedRecorder first, second, late;
  std::vector<std::string> who;
  first.onCall = [&](IVisCallbackDataObject_cl*) {
    who.push_back("first");
    Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&first);   // itself
    Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&second);  // the next one
    Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&late);
  };
  second.onCall = [&](IVisCallbackDataObject_cl*) { who.push_back("second"); };
  late.onCall = [&](IVisCallbackDataObject_cl*) { who.push_back("late"); };
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&first);
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&second);
  Vision::RunFrame(0.1f);
  EXPECT_EQ(who, std::vector<std::string>{"first"});
  Vision::RunFrame(0.1f);
  EXPECT_EQ(who, (std::vector<std::string>{"first", "late"}));
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&late);
}

TEST_F(EngineTest, ScreenMessagesAreKeptForTheirFrame) {
  NamedRecorder r;
  r.onCall = [](IVisCallbackDataObject_cl*) {
    Vision::Message.Print(10, 20, "count %d", 3);
    Vision::Message.Print(10, 10, 200, "layered");
  };
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&r);
  Vision::RunFrame(0.1f);
  ASSERT_EQ(Vision::Message.GetMessages().size(), 2u);
  const VisScreenMessage_t& m = Vision::Message.GetMessages()[0];
  EXPECT_EQ(m.sText, "count 3");
  EXPECT_EQ(m.iX, 10);
  EXPECT_EQ(m.iY, 20);
  EXPECT_EQ(m.iFrame, 1u);
  EXPECT_EQ(Vision::Message.GetMessages()[1].iLayer, 10);
  EXPECT_EQ(Vision::Message.GetMessages()[1].iY, 200);
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&r);
  Vision::RunFrame(0.1f);
  EXPECT_TRUE(Vision::Message.GetMessages().empty());
}

TEST_F(EngineTest, EntitiesThinkInTheEditorOnlyWhileTheSceneRuns) {
  VTestHandle<TestEntity> e = Create("E");
  // The editor is left as found however the test ends: its flag, and its mode back to none.
  const EditorScope editor(true);
  const VOnExit noMode([] { Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_NONE); });
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_iThinks, 0);
  Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_PLAYING_IN_EDITOR);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_iThinks, 1);
}

TEST_F(EngineTest, FrameTimeThatIsNotAFiniteNonNegativeNumberCountsAsZero) {
  for (float dt : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Vision::RunFrame(dt);
    EXPECT_EQ(Vision::GetTimer()->GetTime(), 0.0f);
  }
}

// A step of the frame that throws (a per-frame handler, a think function, a message
// function, a DeInitFunction at the frame's end, the rendering) ends the frame there and
// leaves the engine between frames. Then either the next frame runs every step, doing the
// messages and removals still due, each once; or the host stops the engine at once, which
// disposes of every entity. Either way the engine stops and starts again.
TEST_F(EngineTest, AStepThatThrowsLeavesTheEngineBetweenFrames) {
  enum Where { HANDLER, THINK, MESSAGE, DEINIT, RENDER };
  struct Case {
    const char* name;
    Where where;
  };
  static bool s_armed;
  auto fail = [] {
    if (!s_armed) return;
    s_armed = false;
    throw std::runtime_error("step failed");
  };
  const Case cases[] = {{"per-frame handler", HANDLER}, {"think function", THINK}, {"message function", MESSAGE},
                        {"DeInitFunction", DEINIT}, {"rendering", RENDER}};
  auto count = [](const char* event) { return std::count(Events().begin(), Events().end(), event); };
  for (const Case& c : cases) {
    for (bool stopAtOnce : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stopAtOnce ? ", then the engine stops" : ", then the next frame"));
      Events().clear();
      s_armed = true;
      TestEntity* a = Create("A");
      VTestHandle<TestEntity> b = Create("B");
      TestEntity* gone = Create("C");
      NamedRecorder handler;
      switch (c.where) {
        case HANDLER:
          handler.onCall = [&](IVisCallbackDataObject_cl*) { fail(); };
          Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&handler);
          break;
        case THINK: a->onThink = [&](TestEntity*) { fail(); }; break;
        case MESSAGE: a->onMessage = [&](TestEntity*, int) { fail(); }; break;
        case DEINIT:
          a->onDeInit = [&](TestEntity*) { fail(); };
          a->Remove();
          break;
        case RENDER:
          Vision::FrameDriver.SetRenderFrameFunction([](float, void* f) { (*static_cast<decltype(fail)*>(f))(); }, &fail);
          break;
      }
      Vision::Game.PostMsg(a, 1);
      Vision::Game.PostMsg(b, 2);
      gone->Remove();
      EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
      EXPECT_FALSE(s_armed);

      // B is read while the host has not taken it away (a level change ends the checks).
      if (!stopAtOnce && b) {
        const int thinks = b->m_iThinks;
        EXPECT_TRUE(Vision::RunFrame(0.1f));
        if (b) { EXPECT_EQ(b->m_iThinks, thinks + 1); }
        EXPECT_EQ(count("msg:A:1"), c.where == DEINIT ? 0 : 1);  // a removed entity takes no messages
        EXPECT_EQ(count("msg:B:2"), 1);
        EXPECT_EQ(count("deinit:C"), 1);
        EXPECT_EQ(count("deinit:A"), c.where == DEINIT ? 1 : 0);
        EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
        EXPECT_EQ(Vision::Game.GetEntityCount(), c.where == DEINIT ? 1 : 2);
        EXPECT_EQ(TestEntity::s_iAlive, c.where == DEINIT ? 1 : 2);
      }
      const bool taken = b.IsTaken();  // before the engine's stop takes it
      Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&handler);
      Vision::FrameDriver.SetRenderFrameFunction(nullptr);
      EXPECT_TRUE(Vision::DeInit());
      EXPECT_EQ(TestEntity::s_iAlive, 0);
      for (const char* key : {"deinit:A", "deinit:B", "deinit:C"}) EXPECT_EQ(count(key), 1) << key;
      ASSERT_TRUE(Vision::Init());
      if (taken) {
        ASSERT_TRUE(TestSweep::HostActed()) << "B gone with no action of the host's";
        GTEST_SKIP() << "the host took away what the test reads: B";
      }
    }
  }
}

// The stop disposes of the entities left again until none is left: a component that makes an
// entity as it comes off leaves none in the game once the engine stopped. One that makes an
// entity carrying another such component, round after round, does not keep the stop going for
// ever: after VNoThrow::MAX_RUNS rounds the engine is stopped all the same, the entity made last
// stays in the game and a warning says so; the host's next disposal of every entity takes it.
TEST(FrameDriver, TheStopDisposesOfTheEntitiesMadeAsOthersGoUntilNoneIsLeft) {
  const std::vector<std::string> before = TakeEngineState();
  const struct {
    const char* name;
    int makes;  // entities the components make in all
    int left;   // in the game once the engine stopped
  } cases[] = {{"one entity made", 1, 0}, {"one more made every round", std::numeric_limits<int>::max(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto left = std::make_shared<int>(c.makes);
    {
      const EngineRunScope engine;
      ASSERT_TRUE(Vision::Init());
      // However the test ends, the host makes nothing more and what it made goes.
      const VOnExit noMore([&left] {
        *left = 0;
        Vision::Game.DisposeAllEntities();
      });
      VisBaseEntity_cl* first = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
      ASSERT_NE(first, nullptr);
      const IVObjectComponentPtr maker = new MakesMoreAsItComesOff("VisBaseEntity_cl", left);  // held until its owner has it
      ASSERT_TRUE(first->AddComponent(maker));
      Vision::Error.ClearRecords();
      EXPECT_TRUE(Vision::DeInit());
      EXPECT_FALSE(Vision::IsInitialized());
      EXPECT_EQ(Vision::Game.GetEntityCount(), c.left);
      EXPECT_EQ(CountWarnings("DeInit: 1 entity is still in the game"), c.left);
      EXPECT_EQ(CountWarnings("some are still left after"), c.left);
    }
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
    EXPECT_EQ(TakeEngineState(), before);
  }
}

// The stop's bound is VNoThrow::MAX_RUNS rounds (docs/call-outs.md, "Until none is left"), after
// the scene's unload, its first step, whose disposal of every entity has its own 16 rounds: a
// component that makes an entity carrying another such component as it comes off, one more in
// every round, has made that many when the stop ends with its warning, and the one made last
// stays in the game. A host that removes each entity it makes at once (a short-lived one) does
// not keep the stop going longer: a round disposes of one generation of the entities its
// disposals remove. The host here would make many times as many.
constexpr int kSceneUnloadRounds = 16;  // the rounds of a disposal of every entity (docs/call-outs.md, "Walks that call out")

TEST(FrameDriver, TheStopEndsAfterItsBoundOfRounds) {
  const struct {
    const char* name;
    MakesMoreAsItComesOff::Made made;
    int makes;  // what the host would make in all
    int left;   // entities in the game once the engine stopped (-1: whatever the last round left)
  } cases[] = {{"the host keeps what it makes", MakesMoreAsItComesOff::KEEPS_WHAT_IT_MAKES, 4 * VNoThrow::MAX_RUNS, 1},
               {"the host removes what it makes", MakesMoreAsItComesOff::REMOVES_WHAT_IT_MAKES, 64 * VNoThrow::MAX_RUNS, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto left = std::make_shared<int>(c.makes);
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    // However the test ends, the host makes nothing more and what it made goes.
    const VOnExit noMore([&left] {
      *left = 0;
      Vision::Game.DisposeAllEntities();
    });
    VisBaseEntity_cl* first = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    ASSERT_NE(first, nullptr);
    const IVObjectComponentPtr maker = new MakesMoreAsItComesOff("VisBaseEntity_cl", left, c.made);  // held until its owner has it
    ASSERT_TRUE(first->AddComponent(maker));
    Vision::Error.ClearRecords();
    EXPECT_TRUE(Vision::DeInit());
    const int made = c.makes - *left;
    if (c.left >= 0) {
      EXPECT_EQ(made, kSceneUnloadRounds + VNoThrow::MAX_RUNS) << "entities the stop had the host make in its rounds";
      EXPECT_EQ(Vision::Game.GetEntityCount(), c.left);
    } else {
      EXPECT_LE(made, kSceneUnloadRounds + VNoThrow::MAX_RUNS) << "entities the stop had the host make in its rounds";
    }
    EXPECT_EQ(CountWarnings("some are still left after"), 1);
  }
}
