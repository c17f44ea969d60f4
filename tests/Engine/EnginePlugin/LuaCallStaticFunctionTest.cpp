#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <memory>

#include "EnginePlugin/LUA_CallStaticFunction.h"
#include "EnginePlugin/VScriptComponent.h"
#include "Support/RaisingFinalizers.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"

namespace {
class CallStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sm.InitScripting());
    L = sm.GetMasterState();
    ASSERT_TRUE(sm.RunScriptString(R"(
      Mod = {}
      function Mod.VisBaseEntity_cl_Cast(o) return o end
      function Mod.Refuser_Cast(o) return nil end
      function Mod.Thrower_Cast(o) error('cast failed') end
      function Mod.Adder_Sum(a, b, c, flag, text) return a + b + c, flag, text end
      Mod.Nested = { Echo = function(x) return x, 'second' end }
      function Mod.Nested_Echo(x) return 'flat wins' end
      Mod.Deep = { Only = function() return 7 end }
      NotATable = 5
    )"));
    Vision::Error.ClearRecords();
  }
  void TearDown() override { sm.DeInitScripting(); }
  VScriptResourceManager sm;
  lua_State* L = nullptr;
};
}  // namespace

TEST_F(CallStaticTest, EngineObjectInAndOut) {
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  lua_pushstring(L, "below");
  ASSERT_EQ(LUA_CallStaticFunction(L, "Mod", "VisBaseEntity_cl", "Cast", "E>E", e.GetPtr()), 1);
  EXPECT_EQ(lua_gettop(L), 2);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.GetPtr());
  EXPECT_STREQ(lua_tostring(L, -2), "below");
}

TEST_F(CallStaticTest, ResultsCountAndStackForEveryOutcome) {
  struct Case {
    const char* module;
    const char* cls;
    const char* fn;
    int expected;
    int warnings;
  } cases[] = {
      {"Mod", "Refuser", "Cast", 1, 0},    // called; its answer is nil
      {"Mod", "Missing", "Cast", 0, 0},    // no such function
      {"NoModule", "X", "Cast", 0, 0},     // no such module
      {"NotATable", "X", "Cast", 0, 0},    // the global is not a table
      {"Mod", "Thrower", "Cast", -1, 1},   // the function raised an error
      {"Mod", "Deep", "Only", 1, 0},       // nested table form
  };
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  for (const Case& c : cases) {
    Vision::Error.ClearRecords();
    lua_settop(L, 0);
    EXPECT_EQ(LUA_CallStaticFunction(L, c.module, c.cls, c.fn, "E>E", e.GetPtr()), c.expected) << c.cls;
    EXPECT_EQ(lua_gettop(L), c.expected > 0 ? c.expected : 0) << c.cls;
    EXPECT_EQ((int)Vision::Error.GetWarnings().size(), c.warnings) << c.cls;
  }
  lua_settop(L, 0);
  LUA_CallStaticFunction(L, "Mod", "Refuser", "Cast", "E>E", e.GetPtr());
  EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(CallStaticTest, FlatNameComesBeforeTheNestedTable) {
  ASSERT_EQ(LUA_CallStaticFunction(L, "Mod", "Nested", "Echo", "s>s", "x"), 1);
  EXPECT_STREQ(lua_tostring(L, -1), "flat wins");
}

TEST_F(CallStaticTest, ArgumentKindsOfTheSignature) {
  ASSERT_EQ(LUA_CallStaticFunction(L, "Mod", "Adder", "Sum", "iffbs>iii", 1, 2.5f, 0.25, 1, "t"), 3);
  EXPECT_DOUBLE_EQ(lua_tonumber(L, -3), 3.75);
  EXPECT_TRUE(lua_toboolean(L, -2));
  EXPECT_STREQ(lua_tostring(L, -1), "t");
  lua_settop(L, 0);
  // A null text and a null object arrive as nil.
  sm.RunScriptString("function Mod.Nil_Test(a, b) return a == nil and b == nil end");
  ASSERT_EQ(LUA_CallStaticFunction(L, "Mod", "Nil", "Test", "sE>b", (const char*)nullptr, (VTypedObject*)nullptr), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_settop(L, 0);
  // No results asked for.
  EXPECT_EQ(LUA_CallStaticFunction(L, "Mod", "Deep", "Only", ""), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CallStaticTest, InvalidInputCallsNothing) {
  EXPECT_EQ(LUA_CallStaticFunction(L, "Mod", "Deep", "Only", "x>i"), -1);
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_EQ(LUA_CallStaticFunction(nullptr, "Mod", "Deep", "Only", ">i"), 0);
  EXPECT_EQ(LUA_CallStaticFunction(L, nullptr, "Deep", "Only", ">i"), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

namespace {
// The way binding modules answer proxy creation: cast the object with their own
// function; the object goes in as the plain engine handle, so no new proxy request.
struct ProxyCaster : IVisCallbackHandler_cl {
  int calls = 0;
  ProxyCaster() { IVScriptManager::OnScriptProxyCreation.RegisterCallback(this); }
  ~ProxyCaster() override { IVScriptManager::OnScriptProxyCreation.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* p = static_cast<VScriptCreateStackProxyObject*>(d);
    ++calls;
    if (p->m_bProcessed) return;
    int n = LUA_CallStaticFunction(p->m_pLuaState, "Mod", "VisBaseEntity_cl", "Cast", "E>E", p->m_pInstance);
    if (n <= 0) return;
    if (!lua_isnil(p->m_pLuaState, -1)) p->m_bProcessed = true;
    else lua_pop(p->m_pLuaState, n);
  }
};
}  // namespace

TEST_F(CallStaticTest, AProxyHandlerCanCastThroughItWithoutRecursion) {
  ProxyCaster caster;
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  EXPECT_TRUE(sm.CreateScriptProxy(e));
  EXPECT_EQ(caster.calls, 1);
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.GetPtr());
}

namespace {
bool HasWarning(const char* text) {
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

// A script's finalizer raises at each allocation check of the call in turn (the
// function's name, the engine handle, the text argument, the call's end): each time
// the call answers -1 with the finalizer's text as a warning and leaves the stack as it
// was; once the raise falls after the call, the call answers as usual. So does a call
// made after all of them. (The object is a plain typed object: what a handle of an
// engine object holds while it is being made belongs to the binding run-time.)
TEST_F(CallStaticTest, AFinalizerRaisingAtAnyPushIsAWarningAndTheGameGoesOn) {
  ASSERT_TRUE(sm.RunScriptString("function Mod.Both_Echo(o, s) return o, s end"));
  auto e = std::make_unique<VTypedObject>();
  lua_settop(L, 0);
  lua_pushboolean(L, 1);  // something below, which stays
  int raisedInside = 0;
  for (int nth = 1; nth < 64; ++nth) {
    ASSERT_EQ(RaisingFinalizers::Prime(L), "");
    Vision::Error.ClearRecords();
    RaisingFinalizers::Arm(nth);
    const int n = LUA_CallStaticFunction(L, "Mod", "Both", "Echo", "Es>Es", e.get(), "text");
    const bool raisedHere = !RaisingFinalizers::IsArmed();
    RaisingFinalizers::Disarm();
    if (!raisedHere) {
      // Every allocation check of the call came and went: the answer is whole.
      ASSERT_EQ(n, 2) << nth;
      EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -2), e.get());
      EXPECT_STREQ(lua_tostring(L, -1), "text");
      lua_settop(L, 1);
      break;
    }
    ++raisedInside;
    EXPECT_EQ(n, -1) << nth;
    EXPECT_EQ(lua_gettop(L), 1) << nth;
    EXPECT_TRUE(lua_toboolean(L, 1)) << nth;
    EXPECT_TRUE(HasWarning(RaisingFinalizers::MESSAGE)) << nth;
    EXPECT_TRUE(HasWarning("LUA_CallStaticFunction: Mod.Both_Echo failed")) << nth;
  }
  EXPECT_GE(raisedInside, 3);  // the name, the handle and the text at least
  Vision::Error.ClearRecords();
  EXPECT_EQ(LUA_CallStaticFunction(L, "Mod", "Deep", "Only", ">i"), 1);
  EXPECT_EQ(lua_tointeger(L, -1), 7);
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
}

namespace {
// A finalizer of the primed ones (RaisingFinalizers) that takes an engine object away
// instead of raising: the n-th to run from when it is armed runs the taking.
int g_iTakeCountdown = 0;
std::function<void()> g_Take;
int TakeWhenDue(lua_State* L) {
  if (g_iTakeCountdown > 0 && --g_iTakeCountdown == 0 && g_Take) g_Take();
  lua_pushboolean(L, 0);
  return 1;
}
}  // namespace

// A script's finalizer takes an engine argument away (a component off its owner, whose
// reference was the only one) at each allocation check of the call in turn: the look-up,
// the text pushed before the object, the object's own push. The call holds the object
// until it ends, so nothing reads it freed: the function gets nil for an object taken
// before its push, and what it answers is a null handle once the call let go of it.
TEST_F(CallStaticTest, AnEngineArgumentTakenAwayBeforeItsPushIsNeverReadFreed) {
  ASSERT_TRUE(sm.RunScriptString("function Mod.Text_Then(s, o) return o end"));
  lua_settop(L, 0);
  int takenInside = 0;
  for (int nth = 1; nth < 64; ++nth) {
    VisBaseEntityPtr owner = new VisBaseEntity_cl;
    auto* component = new IVObjectComponent();
    ASSERT_TRUE(owner->AddComponent(component));
    const VWeakRef<IVObjectComponent> alive(component);
    ASSERT_EQ(RaisingFinalizers::Prime(L), "");
    lua_register(L, "TestFinalizerShouldRaise", &TakeWhenDue);
    g_Take = [&] { owner->RemoveComponent(component); };
    g_iTakeCountdown = nth;
    const int n = LUA_CallStaticFunction(L, "Mod", "Text", "Then", "sE>E", "text", component);
    const bool takenHere = g_iTakeCountdown == 0;
    g_iTakeCountdown = 0;
    g_Take = nullptr;
    ASSERT_EQ(n, 1) << nth;
    if (!takenHere) {
      EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), component) << nth;
      lua_settop(L, 0);
      break;
    }
    ++takenInside;
    EXPECT_EQ(alive.Get(), nullptr) << nth;
    EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), nullptr) << nth;
    lua_settop(L, 0);
  }
  EXPECT_GE(takenInside, 2);  // the look-up and the text at least
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
}

// The same through script proxy creation, where a binding module's handler casts the
// new proxy with LUA_CallStaticFunction: wherever the finalizer raises, the proxy is
// one value (the engine handle when the cast failed, nil when even that push failed)
// and the raise is a warning. (A plain typed object, as above.)
TEST_F(CallStaticTest, AFinalizerRaisingWhileAProxyIsMadeLeavesOneValue) {
  ProxyCaster caster;
  auto e = std::make_unique<VTypedObject>();
  lua_settop(L, 0);
  int raisedInside = 0;
  for (int nth = 1; nth < 64; ++nth) {
    ASSERT_EQ(RaisingFinalizers::Prime(L), "");
    Vision::Error.ClearRecords();
    RaisingFinalizers::Arm(nth);
    const bool processed = sm.CreateScriptProxy(e.get());
    const bool raisedHere = !RaisingFinalizers::IsArmed();
    RaisingFinalizers::Disarm();
    ASSERT_EQ(lua_gettop(L), 1) << nth;
    if (!raisedHere) {
      EXPECT_TRUE(processed);
      EXPECT_EQ(VScriptResourceManager::GetEngineHandleObject(L, -1), e.get());
      break;
    }
    ++raisedInside;
    EXPECT_FALSE(processed) << nth;
    EXPECT_TRUE(lua_isnil(L, -1) || VScriptResourceManager::GetEngineHandleObject(L, -1) == e.get()) << nth;
    EXPECT_TRUE(HasWarning(RaisingFinalizers::MESSAGE)) << nth;
    lua_settop(L, 0);
  }
  EXPECT_GE(raisedInside, 2);
}

TEST(ScriptComponent, KeepsItsScriptFileAndAttachesToObjects) {
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  auto* c = static_cast<VScriptComponent*>(VType::CreateObjectByName("VScriptComponent"));
  ASSERT_NE(c, nullptr);
  c->SetScriptFile("Scripts\\Light.lua");
  EXPECT_TRUE(e->AddComponent(c));
  EXPECT_EQ(e->GetComponentOfType<VScriptComponent>(), c);
  EXPECT_STREQ(c->GetScriptFile(), "Scripts\\Light.lua");
}
