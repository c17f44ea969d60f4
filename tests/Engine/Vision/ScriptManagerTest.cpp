#include "VisionTestSupport.h"

#include <lua.hpp>

#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VScriptResourceManager.h"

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

TEST(ScriptGlobal, TheGlobalManagerIsOneObject) {
  EXPECT_EQ(&VScriptResourceManager::GlobalManager(), &VScriptResourceManager::GlobalManager());
}
