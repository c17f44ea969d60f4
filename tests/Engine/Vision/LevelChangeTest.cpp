// The engine's rule for level changes: a scene loaded or unloaded, every entity disposed, or
// the removed entities disposed, asked for from inside a call out of the engine (a callback's
// handler, an entity's function, a frame step, a script), wait for the next safe point: the
// end of the frame, the start of the next one, the host's next level change made outside any
// call out, or RunPendingLevelChanges called outside one. Asked for outside any call out, a
// change happens at once.
#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "Base/VDispatch.h"
#include "Base/VOnExit.h"
#include "Base/VThreadedTask.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Vision/VScriptResourceManager.h"
#include "VisionTestSupport.h"

namespace {
enum class Change { LOAD, UNLOAD, DISPOSE_ALL, REMOVE_AND_DISPOSE };
const char* ChangeName(Change c) {
  const char* const names[] = {"LoadScene", "UnloadScene", "DisposeAllEntities", "Remove + DisposeRemovedEntities"};
  return names[(int)c];
}

class LevelChange : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Write("a.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"A1\"/><entity class=\"TestEntity\" key=\"A2\"/></scene>");
    Write("b.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"B1\"/></scene>");
    for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnAfterSceneLoaded,
                               &Vision::Callbacks.OnPerFrameSceneUpdate})
      cb->RegisterCallback(&m_Recorder);
    ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str()));
    Events().clear();
  }
  void TearDown() override {
    for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&m_Recorder);
    EngineTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_Dir.File(name), std::ios::binary);
    out << text;
  }
  std::string File(const std::string& name) const { return m_Dir.File(name); }

 public:
  // Asks for the change (the entity removed is "A1").
  void Ask(Change c) {
    switch (c) {
      case Change::LOAD:
        EXPECT_TRUE(Vision::LoadScene(File("b.xml").c_str()));
        break;
      case Change::UNLOAD:
        Vision::UnloadScene();
        break;
      case Change::DISPOSE_ALL:
        Vision::Game.DisposeAllEntities();
        break;
      case Change::REMOVE_AND_DISPOSE:
        if (VisBaseEntity_cl* e = Vision::Game.SearchEntity("A1")) e->Remove();
        Vision::Game.DisposeRemovedEntities();
        break;
    }
  }

 protected:
  // The keys of the entities in the game that are not disposing, in creation order.
  static std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
      if (!e->IsDisposing() && *e->GetEntityKey()) keys.push_back(e->GetEntityKey());
    return keys;
  }
  // What the game holds once the change is made, from scene "a.xml".
  static std::vector<std::string> KeysAfter(Change c) {
    switch (c) {
      case Change::LOAD: return {"B1"};
      case Change::REMOVE_AND_DISPOSE: return {"A2"};
      default: return {};
    }
  }
  static std::string SceneAfter(Change c, const std::string& a, const std::string& b) {
    return c == Change::LOAD ? b : c == Change::UNLOAD ? "" : a;
  }
  static long Count(const std::string& event) { return std::count(Events().begin(), Events().end(), event); }
  NamedRecorder m_Recorder;
  TempDir m_Dir;
};

// An entity that asks for a change in its InitFunction (it has no key, and is not counted
// among the scene's entities).
class InitAskingEntity : public VisBaseEntity_cl {
 public:
  void InitFunction() override {
    if (s_Ask) s_Ask();
  }
  static std::function<void()> s_Ask;
  V_DECLARE_DYNCREATE(InitAskingEntity)
};
std::function<void()> InitAskingEntity::s_Ask;
V_IMPLEMENT_DYNCREATE(InitAskingEntity, VisBaseEntity_cl, nullptr)

// A callback of the host's own, raised outside any frame (as the library raises its notices).
struct HostNotice {
  VCallback callback{0, "HostNotice"};
  NamedRecorder handler;
  HostNotice() { callback.RegisterCallback(&handler); }
  ~HostNotice() { callback.DeregisterCallback(&handler); }
  void Raise() {
    IVisCallbackDataObject_cl data(&callback);
    callback.TriggerCallbacks(&data);
  }
};
// A threaded task that runs what it is given on the worker.
class WorkerTask : public VThreadedTask {
 public:
  explicit WorkerTask(std::function<void()> run) : m_Run(std::move(run)) {}
  void Run() override { m_Run(); }

 private:
  std::function<void()> m_Run;
};
}  // namespace

// Each change asked for from inside each kind of call out waits: right after the call out
// nothing has changed and the change waits; at the safe point it is made, once.
TEST_F(LevelChange, EachChangeAskedForInsideACallOutWaitsForTheNextSafePoint) {
  enum CallOut { NOTICE, INIT_FUNCTION, MESSAGE, SCRIPT };
  const char* const callOutNames[] = {"a callback's handler", "an entity's InitFunction", "a MessageFunction by SendMsg",
                                      "a script"};
  enum SafePoint { RUN_PENDING, NEXT_FRAME, HOST_CHANGE };
  const char* const safePointNames[] = {"RunPendingLevelChanges", "the next frame's start", "the host's next level change"};
  // However the test ends, scripting stops and no entity asks anything of this test.
  const VOnExit endScripting([] {
    InitAskingEntity::s_Ask = nullptr;
    VScriptResourceManager::GlobalManager().DeInitScripting();
  });
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().InitScripting());
  lua_State* L = VScriptResourceManager::GlobalManager().GetMasterState();
  static LevelChange* s_pTest;
  static Change s_eChange;
  s_pTest = this;
  lua_register(L, "AskForTheChange", [](lua_State*) {
    s_pTest->Ask(s_eChange);
    return 0;
  });
  for (CallOut callOut : {NOTICE, INIT_FUNCTION, MESSAGE, SCRIPT}) {
    for (Change change : {Change::LOAD, Change::UNLOAD, Change::DISPOSE_ALL, Change::REMOVE_AND_DISPOSE}) {
      for (SafePoint safe : {RUN_PENDING, NEXT_FRAME, HOST_CHANGE}) {
        const std::string where = std::string(ChangeName(change)) + " from " + callOutNames[callOut] + ", made at " + safePointNames[safe];
        if (!Vision::FrameDriver.IsSceneLoaded()) { ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str())) << where; }
        if (Keys() != std::vector<std::string>{"A1", "A2"}) { ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str())) << where; }
        ASSERT_EQ(Keys(), (std::vector<std::string>{"A1", "A2"})) << where;
        VisBaseEntityWeakRef a1 = Vision::Game.SearchEntity("A1");
        s_eChange = change;
        HostNotice notice;
        bool asked = false;
        auto ask = [&] {
          if (asked) return;
          asked = true;
          Ask(change);
          // Inside the call out nothing has changed yet.
          EXPECT_TRUE(a1) << where;
          EXPECT_TRUE(Vision::FrameDriver.IsSceneLoaded()) << where;
        };
        TestEntity* maker = nullptr;
        switch (callOut) {
          case NOTICE:
            notice.handler.onCall = [&](IVisCallbackDataObject_cl*) { ask(); };
            notice.Raise();
            break;
          case INIT_FUNCTION:
            InitAskingEntity::s_Ask = ask;
            EXPECT_NE(Vision::Game.CreateEntity("InitAskingEntity", hkvVec3()), nullptr) << where;
            InitAskingEntity::s_Ask = nullptr;
            break;
          case MESSAGE:
            maker = static_cast<TestEntity*>(Vision::Game.SearchEntity("A2"));
            ASSERT_NE(maker, nullptr) << where;
            maker->onMessage = [&](TestEntity*, int) { ask(); };
            Vision::Game.SendMsg(maker, 7);
            maker->onMessage = nullptr;
            break;
          case SCRIPT:
            asked = true;
            EXPECT_TRUE(VScriptResourceManager::GlobalManager().RunScriptString("AskForTheChange()")) << where;
            EXPECT_TRUE(a1) << where;
            break;
        }
        ASSERT_TRUE(asked) << where;
        // Right after the call out: the change waits.
        EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << where;
        EXPECT_TRUE(a1) << where;
        EXPECT_TRUE(Vision::FrameDriver.IsSceneLoaded()) << where;
        EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml")) << where;
        Events().clear();
        switch (safe) {
          case RUN_PENDING:
            EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
            break;
          case NEXT_FRAME:
            EXPECT_TRUE(Vision::RunFrame(0.1f)) << where;
            // Made before the frame's first step.
            if (change == Change::LOAD || change == Change::UNLOAD) {
              ASSERT_FALSE(Events().empty()) << where;
              EXPECT_EQ(Events().front(), "cb:OnBeforeSceneLoaded") << where;
            }
            break;
          case HOST_CHANGE:
            // The host removes nothing that is there: its own change is the empty disposal.
            Vision::Game.DisposeRemovedEntities();
            break;
        }
        EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
        EXPECT_FALSE(a1) << where;
        EXPECT_EQ(Keys(), KeysAfter(change)) << where;
        EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), SceneAfter(change, File("a.xml"), File("b.xml"))) << where;
        EXPECT_EQ(Count("cb:OnBeforeSceneLoaded"), change == Change::LOAD || change == Change::UNLOAD ? 1 : 0) << where;
        EXPECT_EQ(Count("cb:OnAfterSceneLoaded"), change == Change::LOAD ? 1 : 0) << where;
      }
    }
  }
}

// Inside a frame every step is a call out: a change asked for by a per-frame handler, a
// think function or a message waits for the frame's end, where it is made after the
// frame's own disposal of removed entities; the frame's steps after the ask still see the
// level as it was.
TEST_F(LevelChange, AChangeAskedForDuringAFrameIsMadeAtItsEnd) {
  enum Step { HANDLER, THINK, POSTED_MESSAGE };
  const char* const stepNames[] = {"a per-frame handler", "a think function", "a posted message"};
  for (Step step : {HANDLER, THINK, POSTED_MESSAGE}) {
    for (Change change : {Change::LOAD, Change::UNLOAD, Change::DISPOSE_ALL, Change::REMOVE_AND_DISPOSE}) {
      const std::string where = std::string(ChangeName(change)) + " from " + stepNames[step];
      ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str())) << where;
      auto* a1 = static_cast<TestEntity*>(Vision::Game.SearchEntity("A1"));
      auto* a2 = static_cast<TestEntity*>(Vision::Game.SearchEntity("A2"));
      ASSERT_TRUE(a1 && a2) << where;
      VisBaseEntityWeakRef held = a1;
      bool asked = false;
      auto ask = [&] {
        if (asked) return;
        asked = true;
        Ask(change);
      };
      NamedRecorder handler;
      switch (step) {
        case HANDLER:
          handler.onCall = [&](IVisCallbackDataObject_cl*) { ask(); };
          Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(&handler);
          break;
        case THINK:
          a1->onThink = [&](TestEntity*) { ask(); };
          break;
        case POSTED_MESSAGE:
          a1->onMessage = [&](TestEntity*, int) { ask(); };
          Vision::Game.PostMsg(a1, 3);
          break;
      }
      // A2 thinks after A1 in the same frame: it is still there, and so is the scene.
      int a2Thinks = 0;
      bool sceneDuringFrame = false;
      a2->onThink = [&](TestEntity*) {
        ++a2Thinks;
        sceneDuringFrame = Vision::FrameDriver.IsSceneLoaded();
      };
      ASSERT_TRUE(Vision::RunFrame(0.1f)) << where;
      EXPECT_TRUE(asked) << where;
      EXPECT_EQ(a2Thinks, 1) << where;
      EXPECT_TRUE(sceneDuringFrame) << where;
      Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(&handler);
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
      EXPECT_FALSE(held) << where;
      EXPECT_EQ(Keys(), KeysAfter(change)) << where;
      EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), SceneAfter(change, File("a.xml"), File("b.xml"))) << where;
    }
  }
}

// The changes asked for wait in order and are made in that order; the same change asked for
// twice in a row waits once.
TEST_F(LevelChange, TheWaitingChangesAreMadeInTheOrderAskedFor) {
  HostNotice notice;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
    Vision::LoadScene(File("b.xml").c_str());
    Vision::LoadScene(File("b.xml").c_str());  // waits once
    Vision::Game.DisposeAllEntities();
    Vision::Game.DisposeAllEntities();
    Vision::LoadScene(File("a.xml").c_str());
    if (VisBaseEntity_cl* e = Vision::Game.SearchEntity("A1")) e->Remove();  // the A1 of the scene now loaded
    Vision::Game.DisposeRemovedEntities();
  };
  notice.Raise();
  ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 4);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChange(0), VisLevelChange_e::LOAD_SCENE);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChange(1), VisLevelChange_e::DISPOSE_ALL_ENTITIES);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChange(2), VisLevelChange_e::LOAD_SCENE);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChange(3), VisLevelChange_e::DISPOSE_REMOVED_ENTITIES);
  // The removed A1 was the old scene's: it goes with that scene's unload.
  std::vector<std::string> scenes;
  NamedRecorder loads;
  loads.onCall = [&](IVisCallbackDataObject_cl*) { scenes.push_back(Vision::FrameDriver.GetSceneFileName()); };
  Vision::Callbacks.OnAfterSceneLoaded.RegisterCallback(&loads);
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  Vision::Callbacks.OnAfterSceneLoaded.DeregisterCallback(&loads);
  EXPECT_EQ(scenes, (std::vector<std::string>{File("b.xml"), File("a.xml")}));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
}

// What a change's own handlers ask for while it is made waits for the next safe point: a
// host that reloads the scene at every load does so once per safe point, never in a loop.
TEST_F(LevelChange, AChangeAskedForWhileChangesAreMadeWaitsForTheNextSafePoint) {
  int loads = 0;
  NamedRecorder reload;
  reload.onCall = [&](IVisCallbackDataObject_cl*) {
    ++loads;
    EXPECT_TRUE(Vision::LoadScene(File("b.xml").c_str()));
  };
  Vision::Callbacks.OnAfterSceneLoaded.RegisterCallback(&reload);
  ASSERT_TRUE(Vision::LoadScene(File("b.xml").c_str()));  // outside any call out: at once
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  // A frame has two safe points: its start and its end.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    EXPECT_EQ(loads, 3 + 2 * frame);
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  }
  Vision::Callbacks.OnAfterSceneLoaded.DeregisterCallback(&reload);
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"B1"}));
}

// A frame run from inside a call out (a host that runs frames from a notice) is itself
// inside the call out: its end disposes of nothing and makes no change; both wait for the
// next safe point, since the code that raised the notice is not done.
TEST_F(LevelChange, AFrameRunInsideACallOutLeavesItsDisposalsToTheNextSafePoint) {
  auto* a1 = static_cast<TestEntity*>(Vision::Game.SearchEntity("A1"));
  ASSERT_NE(a1, nullptr);
  VisBaseEntityWeakRef held = a1;
  HostNotice notice;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
    held->Remove();
    Vision::UnloadScene();
    EXPECT_TRUE(Vision::RunFrame(0.1f));
    EXPECT_TRUE(held);  // removed, but not disposed under the notice's sender
    EXPECT_TRUE(held->IsDisposing());
    EXPECT_TRUE(Vision::FrameDriver.IsSceneLoaded());
    EXPECT_FALSE(Vision::FrameDriver.RunPendingLevelChanges());  // no safe point here
  };
  notice.Raise();
  EXPECT_TRUE(held);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 2);  // the unload, then the frame's disposal
  EXPECT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_FALSE(held);
  EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

// A scene file that cannot be read is refused when it is asked for, also inside a call
// out, with the warning: nothing waits.
TEST_F(LevelChange, ASceneThatCannotBeReadIsRefusedWhenAskedFor) {
  HostNotice notice;
  bool answer = true;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) { answer = Vision::LoadScene(File("missing.xml").c_str()); };
  Vision::Error.ClearRecords();
  notice.Raise();
  EXPECT_FALSE(answer);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("LoadScene: scene '"), std::string::npos);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml"));
}

// The changes that wait are bounded: beyond the bound a change is refused with a warning
// (the same change twice in a row waits once, so only a host alternating changes gets there).
TEST_F(LevelChange, TheWaitingChangesAreBounded) {
  Write("c.xml", "<scene version=\"1\"/>");
  HostNotice notice;
  std::vector<bool> answers;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
    const char* const files[] = {"a.xml", "b.xml", "c.xml"};
    for (int i = 0; i < VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES + 2; ++i) answers.push_back(Vision::LoadScene(File(files[i % 3]).c_str()));
  };
  Vision::Error.ClearRecords();
  notice.Raise();
  ASSERT_EQ(answers.size(), (size_t)VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES + 2);
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], i < (size_t)VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES) << i;
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 2u);
  EXPECT_EQ(Vision::Error.GetWarnings()[0], "Level change refused: 64 level changes wait already");
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml"));  // the last one made
}

// A change that throws (an entity's InitFunction) leaves the changes after it waiting, in
// order, before those asked for meanwhile; the next safe point makes them.
TEST_F(LevelChange, AChangeThatThrowsLeavesTheRestWaiting) {
  Write("throwing.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Thrower\"/></scene>");
  NamedRecorder thrower;
  bool armed = true;
  thrower.onCall = [&](IVisCallbackDataObject_cl*) {
    if (!armed) return;
    armed = false;
    throw std::runtime_error("load failed");
  };
  HostNotice notice;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
    Vision::LoadScene(File("throwing.xml").c_str());
    Vision::LoadScene(File("b.xml").c_str());
  };
  notice.Raise();
  ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 2);
  Vision::Callbacks.OnAfterSceneLoaded.RegisterCallback(&thrower);
  EXPECT_THROW(Vision::FrameDriver.RunPendingLevelChanges(), std::runtime_error);
  Vision::Callbacks.OnAfterSceneLoaded.DeregisterCallback(&thrower);
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("throwing.xml"));
  ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  EXPECT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("b.xml"));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"B1"}));
}

// A change that throws leaves the changes after it waiting; what its handler asked for
// meanwhile waits behind them, as if asked for with them there: the same change asked for
// right behind the same waiting one waits once (the scene is loaded once), and the bound
// counts every change that waits (beyond it a change asked for is refused, with the warning).
TEST_F(LevelChange, WhatAThrowingChangeAskedForWaitsBehindTheRestAsIfAskedForWithThem) {
  Write("throwing.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Thrower\"/></scene>");
  Write("c.xml", "<scene version=\"1\"/>");
  struct Case {
    const char* name;
    int behind;                  // changes waiting behind the throwing one: loads of b, c, b, c...
    std::vector<const char*> asked;  // what the throwing change's handler asks for
    std::vector<bool> answers;   // expected: the handler's answers
    int waiting;                 // expected: the changes waiting afterwards
    int loadsOfB;                // expected: how often b is loaded at the next safe point
  } cases[] = {
      {"the same load asked for again", 1, {"b.xml"}, {true}, 1, 1},
      {"the bound reached", VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES - 1, {"c.xml", "b.xml"}, {true, false},
       VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES, VisFrameDriver_cl::MAX_PENDING_LEVEL_CHANGES / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostNotice notice;
    notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
      Vision::LoadScene(File("throwing.xml").c_str());
      for (int i = 0; i < c.behind; ++i) Vision::LoadScene(File(i % 2 ? "c.xml" : "b.xml").c_str());
    };
    notice.Raise();
    ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1 + c.behind);
    std::vector<bool> answers;
    NamedRecorder thrower;
    bool armed = true;
    thrower.onCall = [&](IVisCallbackDataObject_cl*) {
      if (!std::exchange(armed, false)) return;
      for (const char* file : c.asked) answers.push_back(Vision::LoadScene(File(file).c_str()));
      throw std::runtime_error("load failed");
    };
    Vision::Callbacks.OnAfterSceneLoaded.RegisterCallback(&thrower);
    Vision::Error.ClearRecords();
    EXPECT_THROW(Vision::FrameDriver.RunPendingLevelChanges(), std::runtime_error);
    Vision::Callbacks.OnAfterSceneLoaded.DeregisterCallback(&thrower);
    EXPECT_EQ(answers, c.answers);
    const size_t refused = (size_t)std::count(c.answers.begin(), c.answers.end(), false);
    ASSERT_EQ(Vision::Error.GetWarnings().size(), refused);
    if (refused) {
      EXPECT_EQ(Vision::Error.GetWarnings()[0], "Level change refused: 64 level changes wait already");
    }
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), c.waiting);
    int loadsOfB = 0;
    NamedRecorder loads;
    loads.onCall = [&](IVisCallbackDataObject_cl*) { loadsOfB += Vision::FrameDriver.GetSceneFileName() == File("b.xml"); };
    Vision::Callbacks.OnAfterSceneLoaded.RegisterCallback(&loads);
    EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
    Vision::Callbacks.OnAfterSceneLoaded.DeregisterCallback(&loads);
    EXPECT_EQ(loadsOfB, c.loadsOfB);
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
  }
}

// The engine does not stop from inside a call out (its caller is not done): DeInit is
// refused there with a warning. A stop outside any call out drops the changes still
// waiting, with a warning, and the next run starts with none.
TEST_F(LevelChange, TheEngineStopsOnlyOutsideCallOutsAndDropsWhatWaits) {
  HostNotice notice;
  bool stopped = true;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) {
    stopped = Vision::DeInit();
    Vision::LoadScene(File("b.xml").c_str());
  };
  Vision::Error.ClearRecords();
  notice.Raise();
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(Vision::IsInitialized());
  ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  EXPECT_TRUE(Vision::DeInit());
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
  const std::vector<std::string> warnings = Vision::Error.GetWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "DeInit: the engine cannot stop from inside a call out of it (a handler, an entity's function, a script)");
  EXPECT_EQ(warnings[1], "DeInit: 1 level change(s) asked for from inside a call out are dropped");
  EXPECT_EQ(TestEntity::s_iAlive, 0);
  ASSERT_TRUE(Vision::Init());
  EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
  EXPECT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
}

// A plug-in is not unloaded from inside a call out: its code may be what called out.
TEST_F(LevelChange, APlugInIsNotUnloadedFromInsideACallOut) {
  const PluginScope plugins;  // unloaded at the end if the test did not unload it
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
  HostNotice notice;
  bool unloaded = true;
  notice.handler.onCall = [&](IVisCallbackDataObject_cl*) { unloaded = Vision::Plugins.UnloadEnginePlugin(plugin); };
  notice.Raise();
  EXPECT_FALSE(unloaded);
  EXPECT_NE(std::string(Vision::Plugins.GetLastError()).find("cannot be unloaded from inside a call out"), std::string::npos);
  EXPECT_EQ(Vision::Plugins.GetPluginCount(), 1);
  EXPECT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
}

// A level change asked for on the worker (a threaded task's Run) is not made there: the
// worker touches nothing of the game or the scene. It is handed to the main thread when the
// task is waited for and waits there for the next safe point, like one asked for inside a
// call out; the task's timing changes nothing the main thread sees.
TEST_F(LevelChange, AChangeAskedForOnTheWorkerWaitsOnTheMainThread) {
  for (Change change : {Change::LOAD, Change::UNLOAD, Change::DISPOSE_ALL, Change::REMOVE_AND_DISPOSE}) {
    const std::string where = std::string(ChangeName(change)) + " from a threaded task";
    ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str())) << where;
    // The entity to dispose of is removed on the main thread; the worker only asks.
    if (change == Change::REMOVE_AND_DISPOSE) {
      QV_SKIP_IF_GONE(!Vision::Game.SearchEntity("A1"));  // removed by the host as the scene loaded
      Vision::Game.SearchEntity("A1")->Remove();
    }
    const std::string b = File("b.xml");
    bool answer = false;
    VSmartPtr<WorkerTask> task = new WorkerTask([&] {
      switch (change) {
        case Change::LOAD: answer = Vision::LoadScene(b.c_str()); break;
        case Change::UNLOAD: Vision::UnloadScene(); break;
        case Change::DISPOSE_ALL: Vision::Game.DisposeAllEntities(); break;
        case Change::REMOVE_AND_DISPOSE: Vision::Game.DisposeRemovedEntities(); break;
      }
    });
    ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
    VThreadManager::GetManager().WaitForTask(task, false);
    if (change == Change::LOAD) { EXPECT_TRUE(answer) << where; }
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << where;
    EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml")) << where;
    ASSERT_TRUE(Vision::RunFrame(0.1f)) << where;
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
    EXPECT_EQ(Keys(), KeysAfter(change)) << where;
    EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), SceneAfter(change, File("a.xml"), File("b.xml"))) << where;
  }
}

#ifdef QV_CALL_OUT_SWEEP
// A task asks for two level changes on the worker: both are handed to the main thread with its
// output. The host throws where the first is asked for there (the hand-over's call out): the
// exception goes on to WaitForTask's caller once the task's output is all delivered, so the
// second change waits all the same, and the manager lets go of the task.
TEST_F(LevelChange, ATaskWhoseHandedOverChangeThrowsDeliversTheRestAndIsLetGoOf) {
  const std::string b = File("b.xml");
  VSmartPtr<WorkerTask> task = new WorkerTask([&] {
    Vision::LoadScene(b.c_str());
    Vision::Game.DisposeAllEntities();
  });
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  // The host's hook goes in once the worker is done (it hears the main thread alone).
  while (task->GetState() != TASKSTATE_FINISHED) std::this_thread::yield();
  {
    const ActAtCallOutIn host("operator()", 1, [] { throw std::runtime_error("host failed"); }, "VisFrameDriver_cl.cpp");
    EXPECT_THROW(VThreadManager::GetManager().WaitForTask(task, false), std::runtime_error);
    EXPECT_TRUE(host.Acted());
  }
  EXPECT_EQ(task->GetRefCount(), 1);  // the test's alone
  ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChange(0), VisLevelChange_e::DISPOSE_ALL_ENTITIES);
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml"));
  EXPECT_TRUE(Keys().empty());
}
#endif

// A change a task asks for is dropped with the others when the engine stops, and so is one
// that the shut-down's own handlers ask for: the next run starts with nothing waiting.
TEST_F(LevelChange, AStoppedEngineKeepsNoChangeForItsNextRun) {
  const std::string b = File("b.xml");
  VSmartPtr<WorkerTask> task = new WorkerTask([&] { Vision::LoadScene(b.c_str()); });
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  NamedRecorder atShutDown;
  atShutDown.onCall = [&](IVisCallbackDataObject_cl*) { Vision::LoadScene(b.c_str()); };
  Vision::Callbacks.OnEngineDeInit.RegisterCallback(&atShutDown);
  Vision::Error.ClearRecords();
  EXPECT_TRUE(Vision::DeInit());
  Vision::Callbacks.OnEngineDeInit.DeregisterCallback(&atShutDown);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
  const std::vector<std::string> warnings = Vision::Error.GetWarnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "DeInit: 1 level change(s) asked for from inside a call out are dropped"),
            warnings.end());
  // Asked for in a stopped engine, nothing waits either.
  {
    VDispatchScope callOut;
    Vision::UnloadScene();
    Vision::Game.DisposeAllEntities();
  }
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0);
  ASSERT_TRUE(Vision::Init());
  ASSERT_TRUE(Vision::LoadScene(File("a.xml").c_str()));
  EXPECT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), File("a.xml"));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A1", "A2"}));
}
