#include "VisionTestSupport.h"

#include <lua.hpp>

#include "Support/RaisingFinalizers.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VScriptInstance.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VWeakRef.h"

namespace {
struct ScriptRecorder : IVisCallbackHandler_cl {
  std::vector<std::string> seen;
  lua_State* stateSeen = nullptr;
  std::function<void(VScriptCreateStackProxyObject*)> onProxy;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (d->m_pSender == &IVScriptManager::OnRegisterScriptFunctions) {
      seen.push_back("register");
      IVScriptManager* sm = Vision::GetScriptManager();
      stateSeen = sm ? sm->GetMasterState() : nullptr;
    } else if (d->m_pSender == &IVScriptManager::OnScriptProxyCreation) {
      seen.push_back("proxy");
      if (onProxy) onProxy(static_cast<VScriptCreateStackProxyObject*>(d));
    }
  }
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IVScriptManager::OnRegisterScriptFunctions.RegisterCallback(&rec);
    IVScriptManager::OnScriptProxyCreation.RegisterCallback(&rec);
  }
  void TearDown() override {
    IVScriptManager::OnRegisterScriptFunctions.DeregisterCallback(&rec);
    IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&rec);
    sm.DeInitScripting();
  }
  VScriptResourceManager sm;
  ScriptRecorder rec;
};
}  // namespace

TEST_F(ScriptTest, InitOpensTheStateInstallsTheManagerAndRaisesRegistration) {
  EXPECT_EQ(sm.GetMasterState(), nullptr);
  ASSERT_TRUE(sm.InitScripting());
  ASSERT_NE(sm.GetMasterState(), nullptr);
  EXPECT_EQ(Vision::GetScriptManager(), &sm);
  EXPECT_EQ(rec.seen, std::vector<std::string>{"register"});
  EXPECT_EQ(rec.stateSeen, sm.GetMasterState());  // the state is ready when the modules register
  EXPECT_TRUE(sm.InitScripting());                 // running already: no second registration
  EXPECT_EQ(rec.seen.size(), 1u);
  EXPECT_TRUE(sm.RunScriptString("x = string.format('%d', 41 + 1)"));
  lua_getglobal(sm.GetMasterState(), "x");
  EXPECT_STREQ(lua_tostring(sm.GetMasterState(), -1), "42");
  lua_pop(sm.GetMasterState(), 1);
  sm.DeInitScripting();
  EXPECT_EQ(sm.GetMasterState(), nullptr);
  EXPECT_EQ(Vision::GetScriptManager(), nullptr);
}

TEST_F(ScriptTest, ScriptErrorsAreReportedAsWarnings) {
  Vision::Error.ClearRecords();
  EXPECT_FALSE(sm.RunScriptString("x = 1"));  // not started
  sm.InitScripting();
  EXPECT_FALSE(sm.RunScriptString("this is not lua", "broken"));
  EXPECT_FALSE(sm.RunScriptString("error('boom')", "thrower"));
  EXPECT_FALSE(sm.RunScriptFile("/nonexistent/file.lua"));
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 4u);
  EXPECT_NE(Vision::Error.GetWarnings()[1].find("Lua error in broken"), std::string::npos);
  EXPECT_NE(Vision::Error.GetWarnings()[2].find("boom"), std::string::npos);
  EXPECT_EQ(lua_gettop(sm.GetMasterState()), 0);
}

TEST_F(ScriptTest, ProxyWithoutAHandlerIsThePlainEngineHandle) {
  sm.InitScripting();
  lua_State* L = sm.GetMasterState();
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  EXPECT_FALSE(sm.CreateScriptProxy(e));
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.GetPtr());
  lua_setglobal(L, "ent");
  sm.CreateScriptProxy(e);
  lua_setglobal(L, "ent2");
  EXPECT_TRUE(sm.RunScriptString(
      "assert(ent == ent2); assert(rawequal(ent, ent2) == false);"
      "assert(string.find(tostring(ent), '^VisBaseEntity_cl: '))"
      "assert(getmetatable(ent)['.type'] == 'VisBaseEntity_cl')"));
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"register", "proxy", "proxy"}));
  sm.CreateScriptProxy(nullptr);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pushnumber(L, 3);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), nullptr);
  lua_newuserdata(L, sizeof(VLuaHandle));  // a foreign userdata of the same size
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), nullptr);
}

TEST_F(ScriptTest, AHandlerCanSupplyTheProxyAndMarkItProcessed) {
  sm.InitScripting();
  lua_State* L = sm.GetMasterState();
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  ScriptRecorder second;
  IVScriptManager::OnScriptProxyCreation.RegisterCallback(&second);
  rec.onProxy = [&](VScriptCreateStackProxyObject* d) {
    EXPECT_EQ(d->m_pInstance, e.GetPtr());
    EXPECT_EQ(d->m_pLuaState, L);
    EXPECT_FALSE(d->m_bProcessed);
    lua_pushstring(d->m_pLuaState, "custom handle");
    d->m_bProcessed = true;
  };
  second.onProxy = [&](VScriptCreateStackProxyObject* d) { EXPECT_TRUE(d->m_bProcessed); };
  EXPECT_TRUE(sm.CreateScriptProxy(e));
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_STREQ(lua_tostring(L, -1), "custom handle");
  EXPECT_EQ(second.seen, std::vector<std::string>{"proxy"});
  IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&second);

  // Marked processed without pushing anything: the engine handle is pushed.
  lua_settop(L, 0);
  rec.onProxy = [](VScriptCreateStackProxyObject* d) { d->m_bProcessed = true; };
  EXPECT_FALSE(sm.CreateScriptProxy(e));
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.GetPtr());
  // Junk left by a handler that did not process the proxy is dropped.
  lua_settop(L, 0);
  rec.onProxy = [](VScriptCreateStackProxyObject* d) { lua_pushnumber(d->m_pLuaState, 1); };
  EXPECT_FALSE(sm.CreateScriptProxy(e));
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.GetPtr());
}

// A handler may take the proxy's object away before the handlers after it and the engine's
// push come. The object is held until the push is done, so m_pInstance stays readable by
// every handler; the engine pushes nil for a component that is no longer on the owner it
// had (taken off, kept elsewhere or moved), and its handle for one left alone.
TEST_F(ScriptTest, TheProxysObjectIsHeldAcrossTheHandlersAndIsNilOnceTakenAway) {
  sm.InitScripting();
  lua_State* L = sm.GetMasterState();
  struct Case {
    const char* name;
    // what the first handler does with the component, its owner and another entity
    std::function<void(IVObjectComponent*, VisBaseEntity_cl*, VisBaseEntity_cl*, IVObjectComponentPtr&)> take;
    bool available;
  } cases[] = {
      {"left alone", [](IVObjectComponent*, VisBaseEntity_cl*, VisBaseEntity_cl*, IVObjectComponentPtr&) {}, true},
      {"taken off its owner, whose reference was the only one",
       [](IVObjectComponent* c, VisBaseEntity_cl* owner, VisBaseEntity_cl*, IVObjectComponentPtr&) { owner->RemoveComponent(c); },
       false},
      {"taken off and kept by the handler",
       [](IVObjectComponent* c, VisBaseEntity_cl* owner, VisBaseEntity_cl*, IVObjectComponentPtr& keep) {
         keep = c;
         owner->RemoveComponent(c);
       },
       false},
      {"moved to another owner",
       [](IVObjectComponent* c, VisBaseEntity_cl* owner, VisBaseEntity_cl* other, IVObjectComponentPtr& keep) {
         keep = c;
         owner->RemoveComponent(c);
         other->AddComponent(c);
       },
       false},
  };
  for (const Case& c : cases) {
    VisBaseEntityPtr owner = new VisBaseEntity_cl;
    VisBaseEntityPtr other = new VisBaseEntity_cl;
    auto* component = new IVObjectComponent();
    ASSERT_TRUE(owner->AddComponent(component));
    const VWeakRef<IVObjectComponent> alive(component);
    IVObjectComponentPtr kept;
    rec.onProxy = [&](VScriptCreateStackProxyObject* d) {
      EXPECT_TRUE(d->IsInstanceAvailable()) << c.name;
      c.take(component, owner, other, kept);
    };
    // A handler after it reads the object the first one took away.
    ScriptRecorder after;
    std::string typeSeen;
    bool availableSeen = !c.available;
    after.onProxy = [&](VScriptCreateStackProxyObject* d) {
      typeSeen = d->m_pInstance->GetTypeId()->GetName();
      availableSeen = d->IsInstanceAvailable();
    };
    IVScriptManager::OnScriptProxyCreation.RegisterCallback(&after);
    lua_settop(L, 0);
    lua_pushstring(L, "below");
    EXPECT_FALSE(sm.CreateScriptProxy(component)) << c.name;
    IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&after);
    EXPECT_EQ(typeSeen, "IVObjectComponent") << c.name;
    EXPECT_EQ(availableSeen, c.available) << c.name;
    ASSERT_EQ(lua_gettop(L), 2) << c.name;
    EXPECT_STREQ(lua_tostring(L, 1), "below") << c.name;
    if (c.available) EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), component) << c.name;
    else EXPECT_TRUE(lua_isnil(L, -1)) << c.name;
    // The component that only the hold kept went with it.
    EXPECT_EQ(alive.Get() != nullptr, c.available || kept) << c.name;
    lua_settop(L, 0);
    rec.onProxy = nullptr;
  }
}

TEST_F(ScriptTest, AnInstalledManagerIsNotReplaced) {
  VScriptResourceManager other;
  Vision::SetScriptManager(&other);
  sm.InitScripting();
  EXPECT_EQ(Vision::GetScriptManager(), &other);
  EXPECT_EQ(rec.stateSeen, nullptr);  // the installed manager has no state
  sm.DeInitScripting();
  EXPECT_EQ(Vision::GetScriptManager(), &other);
  Vision::SetScriptManager(nullptr);
}

namespace {
bool HasWarning(const std::string& text) {
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

// A scene script's finalizer raises at each allocation check of the engine's calls on
// the instance in turn (loading it, looking a function up, pushing the arguments,
// running it, the collector's step as the protected call ends): each time the
// finalizer's text is a warning, the call answers false unless its work was done, and
// the stack is as it was; once the raise falls after the call, the call does its work.
TEST_F(ScriptTest, SceneScriptCallsTurnARaisingFinalizerIntoAWarning) {
  ASSERT_TRUE(sm.InitScripting());
  lua_State* L = sm.GetMasterState();
  const char* code = "function OnStop(n, s) _G.stopped = s .. n end";
  struct Step {
    const char* name;
    bool loads;
    std::function<bool()> call;
    std::function<bool()> didItsWork;
  } steps[] = {
      {"load", true, [&] { return sm.SetSceneScriptText(code, "scene"); }, [&] { return sm.GetSceneScript() != nullptr; }},
      {"look-up", false, [&] { return sm.GetSceneScript()->HasFunction("OnStop"); }, [] { return true; }},
      {"call", false,
       [&] { return sm.GetSceneScript()->ExecuteFunctionArg("OnStop", "is", 6, "stop "); },
       [&] {
         lua_getglobal(L, "stopped");
         const bool done = lua_type(L, -1) == LUA_TSTRING && std::string(lua_tostring(L, -1)) == "stop 6";
         lua_pop(L, 1);
         return done;
       }},
  };
  for (const Step& step : steps) {
    int raisedInside = 0;
    for (int nth = 1; nth < 64; ++nth) {
      if (step.loads) sm.RemoveSceneScript();
      ASSERT_TRUE(sm.RunScriptString("stopped = nil"));
      ASSERT_EQ(RaisingFinalizers::Prime(L), "") << step.name;
      lua_settop(L, 0);
      Vision::Error.ClearRecords();
      RaisingFinalizers::Arm(nth);
      const bool ok = step.call();
      const bool raisedHere = !RaisingFinalizers::IsArmed();
      RaisingFinalizers::Disarm();
      EXPECT_EQ(lua_gettop(L), 0) << step.name << " " << nth;
      if (!raisedHere) {
        EXPECT_TRUE(ok) << step.name;
        EXPECT_TRUE(step.didItsWork()) << step.name;
        break;
      }
      ++raisedInside;
      EXPECT_TRUE(!ok || step.didItsWork()) << step.name << " " << nth;
      EXPECT_TRUE(HasWarning(RaisingFinalizers::MESSAGE)) << step.name << " " << nth;
      EXPECT_TRUE(HasWarning("Lua error in scene")) << step.name << " " << nth;
    }
    EXPECT_GE(raisedInside, 1) << step.name;
  }
}

// The error value of a chunk that is not a text is read without converting it (a
// conversion allocates and so may run a finalizer): a number as Lua writes it,
// anything else by its type.
TEST_F(ScriptTest, AnErrorValueIsReadWithoutAllocating) {
  ASSERT_TRUE(sm.InitScripting());
  lua_State* L = sm.GetMasterState();
  const struct {
    const char* code;
    const char* text;
  } cases[] = {
      {"TestArmFinalizer() error(42, 0)", "Lua error in thrower: 42"},
      {"TestArmFinalizer() error(0.1, 0)", "Lua error in thrower: 0.1"},
      {"local t = {} TestArmFinalizer() error(t, 0)", "Lua error in thrower: (error object is a table value)"},
      {"TestArmFinalizer() error(nil, 0)", "Lua error in thrower: (error object is a nil value)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RaisingFinalizers::Prime(L), "");
    Vision::Error.ClearRecords();
    EXPECT_FALSE(sm.RunScriptString(c.code, "thrower"));
    EXPECT_TRUE(RaisingFinalizers::IsArmed()) << c.code;  // nothing allocated after the raise
    RaisingFinalizers::Disarm();
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u) << c.code;
    EXPECT_EQ(Vision::Error.GetWarnings()[0], c.text);
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

// A module whose registration raises in the state (as an allocation's finalizer or a
// failed library would): a warning with its text; scripting runs, the callback's
// trigger has ended (a handler registered later is called at once), and the next
// start of scripting registers again.
TEST_F(ScriptTest, ARegistrationThatRaisesIsAWarning) {
  // Hooked on the registration callback for the test's life, however it ends.
  struct Hooked {
    IVisCallbackHandler_cl* m_pHandler;
    explicit Hooked(IVisCallbackHandler_cl* h) : m_pHandler(h) { IVScriptManager::OnRegisterScriptFunctions.RegisterCallback(h); }
    ~Hooked() { IVScriptManager::OnRegisterScriptFunctions.DeregisterCallback(m_pHandler); }
  };
  struct Raiser : IVisCallbackHandler_cl {
    int calls = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      ++calls;
      IVScriptManager* manager = Vision::GetScriptManager();
      luaL_error(manager->GetMasterState(), "the module could not open");
    }
  } raiser;
  ScriptRecorder late;
  {
    Hooked hooked(&raiser);
    Vision::Error.ClearRecords();
    ASSERT_TRUE(sm.InitScripting());
    EXPECT_EQ(raiser.calls, 1);
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find("the module could not open"), std::string::npos);
    EXPECT_EQ(lua_gettop(sm.GetMasterState()), 0);
    EXPECT_TRUE(sm.RunScriptString("x = 1"));
  }
  Hooked hooked(&late);
  sm.DeInitScripting();
  ASSERT_TRUE(sm.InitScripting());
  EXPECT_EQ(late.seen, std::vector<std::string>{"register"});
  EXPECT_EQ(raiser.calls, 1);
}

TEST(ScriptGlobal, TheGlobalManagerIsOneObject) {
  EXPECT_EQ(&VScriptResourceManager::GlobalManager(), &VScriptResourceManager::GlobalManager());
}
