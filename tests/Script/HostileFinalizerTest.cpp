// Scripts whose own finalizers run inside the module's calls. Any Lua allocation may run a
// script's finalizer (a newproxy(true) whose __gc is written in Lua); the script arms them
// (Script/client/finalizers.lua) so that every allocation check inside the call under test
// runs one, and that finalizer collects a handle by hand, changes an object, raises, or
// brings a handle back to life. The call under test is a function `Target` that the case
// makes beforehand, so that nothing allocates between the arming and the bound code.
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

// The sanitizer tree's leak check, asked for by a test at its end.
#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include "Components/Destruction/VDestructionComponent.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VWeakRefLink.h"
#include "Vision/Vision.h"

namespace {
class HostileFinalizers : public QuenvarelModule {
 protected:
  void SetUp() override {
    QuenvarelModule::SetUp();
    if (!L) return;  // the engine's start did not end (a host's exception)
    ASSERT_EQ(luaL_dofile(L, QV_LUA_CLIENT_DIR "/finalizers.lua"), 0) << lua_tostring(L, -1);
    m_bLoaded = true;
  }
  void TearDown() override {
    if (m_bLoaded) { EXPECT_EQ(Run("Disarm()"), ""); }
    QuenvarelModule::TearDown();
  }
  bool m_bLoaded = false;  // the finalizers' script ran
  // Calls Target with the finalizers armed to run `action`: "ok: <first result>" or
  // "error: <message>".
  std::string Attack(const std::string& action, int proxies = 1000) {
    const std::string e = Run("Arm(function() " + action + " end, " + std::to_string(proxies) +
                              ") local ok, r = pcall(Target) Disarm() Answer = (ok and 'ok: ' or 'error: ') .. tostring(r)");
    if (!e.empty()) return "chunk: " + e;
    return Eval("Answer");
  }
  // A script-made door as C++ holds it (the handle holds one reference, this one another).
  VSmartPtr<VGateEntity_cl> DoorOf(const char* global) {
    lua_getglobal(L, global);
    void* p = nullptr;
    EXPECT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]), 0);
    lua_pop(L, 1);
    return static_cast<VGateEntity_cl*>(p);
  }
};

struct AttackCase {
  const char* setup;    // makes the objects and Target
  const char* action;   // what every finalizer run does
  const char* answer;   // what Target answers
};

// A value of a plain class whose copies are counted: a copy that goes wherever a push ends.
struct Counted {
  static int s_iLive;
  int m_iValue;
  explicit Counted(int v) : m_iValue(v) { ++s_iLive; }
  Counted(const Counted& o) : m_iValue(o.m_iValue) { ++s_iLive; }
  ~Counted() { --s_iLive; }
};
int Counted::s_iLive = 0;
const VLuaMethod g_NoMethods[] = {{nullptr, nullptr}};
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
const char* const g_NoBases[] = {nullptr};
extern VLuaType* g_CountedSlot;
VLuaClass g_CountedClass = {"Counted", &g_CountedSlot, nullptr, VLua::Delete<Counted>, g_NoMethods, g_NoAttributes, nullptr, g_NoBases};
VLuaType g_CountedType = {"_p_Counted", "Counted *", nullptr, nullptr, &g_CountedClass, 0, nullptr};
VLuaType* g_CountedSlot = &g_CountedType;
// Pushes a copy as a by-value result does; when the push succeeds the copy is taken back
// (the class is known to no module, so nothing would collect it).
int PushCounted(lua_State* L) {
  VLua::PushCopy(L, Counted(7), &g_CountedType);
  VLuaHandle* h = VLua::GetHandle(L, -1);
  if (h && h->m_pObject) {
    delete static_cast<Counted*>(h->m_pObject);
    h->m_pObject = nullptr;
    h->m_iOwn = 0;
  }
  return 1;
}
}  // namespace

// An object a call converted is not destroyed before the call ends, whatever kind it is,
// when a finalizer run by a later conversion (a number read as text) collects its handle
// by hand; the handle answers as a null handle at once, the object goes at the end.
TEST_F(HostileFinalizers, AnObjectACallConvertedOutlivesItsHandleCollectedWhileALaterArgumentConverts) {
  LuaMover* mover = Mover();
  Global("mover", mover);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  struct Case {
    const char* setup;
    const char* victim;
    const char* answer;
    const char* recorded;  // the line the character's operation wrote, or null
  } cases[] = {
      // not reference-counted, owned by the handle
      {"t = Quenvarel.LogicTimer() local f = t.SetUserString Target = function() return f(t, 12345) end", "t", "ok: nil", nullptr},
      {"g = Quenvarel.CGameObject() local f = g.SetName Target = function() return f(g, 12345) end", "g", "ok: nil", nullptr},
      // reference-counted, the handle's reference the only one
      {"d = Quenvarel.VGateEntity_cl() local f = d.SetKey Target = function() return f(d, 12345) end", "d", "ok: nil", nullptr},
      {"a = Quenvarel.VCinematicActor_cl() local f = a.StartAnimation Target = function() return f(a, 12, 0, 1) end", "a",
       "ok: false", nullptr},
      // a value, and a member of a value (its owner collected)
      {"v = Quenvarel.hkvVec3(1, 2, 3) local f = m.CreateLinkEffect Target = function() return f(m, 5, 6, 1, 7, 0, 0, v) end",
       "v", "ok: 4000000001", "CreateLinkEffect 5 6 1 7 0 0 (1,2,3)"},
      {"b = Quenvarel.hkvAlignedBBox(Quenvarel.hkvVec3(4, 5, 6), Quenvarel.hkvVec3(7, 8, 9)) mn = b.m_vMin "
       "local f = m.CreateLinkEffect Target = function() return f(m, 5, 6, 1, 7, 0, 0, mn) end",
       "b", "ok: 4000000002", "CreateLinkEffect 5 6 1 7 0 0 (4,5,6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_EQ(Run(c.setup), "");
    const std::string victim = c.victim;
    EXPECT_EQ(Attack("getmetatable(" + victim + ").__gc(" + victim + ")"), c.answer);
    EXPECT_EQ(Eval("swig_type(" + victim + ")"), "nil");
    if (c.recorded) {
      ASSERT_FALSE(mover->m_Calls.empty());
      EXPECT_EQ(mover->m_Calls.back(), c.recorded);
    }
  }
  EXPECT_EQ(Eval("swig_type(mn)"), "nil");
}

// The natives and the text results read what they need before their first Lua
// allocation: a finalizer that allocation runs may collect the object's handle or change
// the texts the object holds.
TEST_F(HostileFinalizers, NativesAndTextResultsReadNothingAfterAnAllocation) {
  LuaMover* mover = Mover();
  IVObjectComponent* component = nullptr;
  {  // held while it joins: a throw there leaves it to this reference
    const IVObjectComponentPtr made = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDestructionComponent"));
    component = made.GetPtr();
    ASSERT_TRUE(mover->AddComponent(component));
  }
  Global("component", component);
  const std::string longKey(20000, 'k');
  const std::vector<AttackCase> cases = {
      // texts of objects a finalizer collects by hand
      {"M = Quenvarel.hkvMat3() local f = getmetatable(M).__tostring Target = function() return f(M) end",
       "getmetatable(M).__gc(M)", "ok: hkvMat3: [[1.00,0.00,0.00],[0.00,1.00,0.00],[0.00,0.00,1.00]]"},
      {"C = Quenvarel.VColorRef(1, 2, 3) local f = getmetatable(C).__tostring Target = function() return f(C) end",
       "getmetatable(C).__gc(C)", "ok: VColorRef: [1,2,3,255]"},
      {"K = Quenvarel.VBitmask(4, true) local f = getmetatable(K).__tostring Target = function() return f(K) end",
       "getmetatable(K).__gc(K)", "ok: VBitmask: [1111]"},
      {"B = Quenvarel.hkvAlignedBBox(Quenvarel.hkvVec3(1, 2, 3), Quenvarel.hkvVec3(4, 5, 6)) "
       "local f = getmetatable(B).__tostring Target = function() return f(B) end",
       "getmetatable(B).__gc(B)", "ok: hkvAlignedBBox: [1.00,2.00,3.00]-[4.00,5.00,6.00]"},
      {"G = Quenvarel.CGameObject() G:SetName('Kim') local f = getmetatable(G).__tostring Target = function() return f(G) end",
       "getmetatable(G).__gc(G)", "ok: CGameObject: [Kim:0]"},
      // __concat: the object on the right collected once the left operand's text is out
      {"D1 = Quenvarel.VGateEntity_cl() D2 = Quenvarel.VGateEntity_cl() Target = function() return D1 .. D2 end",
       "getmetatable(D2).__gc(D2)", "ok: [0.00,0.00,0.00][0.00,0.00,0.00]"},
      {"local b1 = Quenvarel.hkvAlignedBBox(Quenvarel.hkvVec3(1, 2, 3), Quenvarel.hkvVec3(4, 5, 6)) "
       "B2 = Quenvarel.hkvAlignedBBox(Quenvarel.hkvVec3(7, 8, 9), Quenvarel.hkvVec3(10, 11, 12)) "
       "local left, right = b1.m_vMin, B2.m_vMax Target = function() return left .. right end",
       "getmetatable(B2).__gc(B2)", "ok: [1.00,2.00,3.00][10.00,11.00,12.00]"},
      // a key longer than the texts' buffer
      {"LD = Quenvarel.VGateEntity_cl() LD:SetKey(string.rep('k', 20000)) local f = getmetatable(LD).__tostring "
       "Target = function() return f(LD) end",
       "getmetatable(LD).__gc(LD)", nullptr},
      // texts an object holds, changed by the finalizer
      {"KD = Quenvarel.VGateEntity_cl() KD:SetKey('first') local f = KD.GetKey Target = function() return f(KD) end",
       "KD:SetKey(string.rep('z', 300))", "ok: first"},
      {"UT = Quenvarel.LogicTimer() UT:SetUserString('first') local f = UT.GetUserString Target = function() return f(UT) end",
       "UT:SetUserString(string.rep('u', 300))", "ok: first"},
      {"DC = Quenvarel.VDestructionComponent_Cast(component) DC:SetVFX('fire') DC:SetSFX('boom') "
       "local f = getmetatable(DC).__tostring Target = function() return f(DC) end",
       "DC:SetVFX(string.rep('a', 300)) DC:SetSFX(string.rep('b', 300))", "ok: VDestructionComponent: VFX 'fire' SFX 'boom'"},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_EQ(Run(c.setup), "");
    const std::string answer = Attack(c.action);
    if (c.answer) EXPECT_EQ(answer, c.answer);
    else EXPECT_EQ(answer, "ok: VGateEntity_cl: '" + longKey + "' [0.00,0.00,0.00]");
  }
  Check({{"swig_type(D2)", "nil"}, {"swig_type(B2)", "nil"}, {"swig_type(LD)", "nil"}, {"KD:GetKey() == string.rep('z', 300)", "true"}});
}

// Whatever way a call ends, it gives back what it held and frees the copies it made: ten
// calls on a character raised out of by a finalizer leave its references as they were, a
// door's too, and a copy made for a result whose push raised is destroyed.
TEST_F(HostileFinalizers, ACallRaisedOutOfByAFinalizerGivesBackItsHoldsAndCopies) {
  LuaMover* mover = Mover();
  Global("mover", mover);
  const int moverReferences = mover->GetRefCount();
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover) d = Quenvarel.VGateEntity_cl()"), "");
  VSmartPtr<VGateEntity_cl> door = DoorOf("d");
  ASSERT_EQ(door->GetRefCount(), 2);
  lua_register(L, "PushCounted", PushCounted);
  const struct {
    const char* target;
  } targets[] = {
      {"local f = m.GetPosition Target = function() return f(m) end"},
      {"local f = d.SetKey Target = function() return f(d, 12345) end"},
      {"Target = PushCounted"},
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t.target);
    ASSERT_EQ(Run(t.target), "");
    // A finalizer that raised leaves the collector paused: armed again for every call.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Attack("error('from a finalizer', 0)", 20), "error: from a finalizer");
    EXPECT_EQ(mover->GetRefCount(), moverReferences);
    EXPECT_EQ(door->GetRefCount(), 2);
    EXPECT_EQ(Counted::s_iLive, 0);
  }
  Check({{"m:GetPosition().x", "0"}, {"d:GetKey()", ""}});
}

// A plain handle (no class metatable: a keeper in its environment gives its link back)
// that a finalizer made before it brings back to life after the keeper went answers as a
// null handle; it never reaches the link its keeper released.
TEST_F(HostileFinalizers, APlainHandleBroughtBackAfterItsKeeperAnswersAsNull) {
  LuaMover* mover = Mover();
  IVObjectComponent* component = nullptr;
  {  // held while it joins: a throw there leaves it to this reference
    const IVObjectComponentPtr made = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDestructionComponent"));
    component = made.GetPtr();
    ASSERT_TRUE(mover->AddComponent(component));
  }
  Global("mover", mover);
  ASSERT_EQ(Run("local function prepare() "
                "  local saver = newproxy(true) "
                "  local plain = mover:GetComponentOfType('VDestructionComponent') "
                "  getmetatable(saver).__gc = function() Saved = plain end "
                "  return swig_type(plain), getmetatable(plain) "
                "end "
                "Seen = table.concat({tostring(prepare())}, ' ')"),
            "");
  EXPECT_EQ(Eval("Seen"), "IVObjectComponent *");
  // The component goes: the keeper's reference is the last one on its link.
  ASSERT_TRUE(mover->RemoveComponent(component));
  ASSERT_EQ(Run("collectgarbage() collectgarbage()"), "");
  Check({
      {"type(Saved)", "userdata"},
      {"swig_type(Saved)", "nil"},
      {"mover:RemoveComponent(Saved)", "false"},
      {"swig_equals(Saved, Saved)", "true"},
  });
  ASSERT_EQ(Run("Saved = nil collectgarbage()"), "");
}

// A script cannot take a class's collection away: getmetatable answers a view of the
// class metatable in which the run-time's entries are read-only. What a handle still owns
// when the state closes is destroyed even when the collection was taken away by other means
// (the debug library reaches the registry's metatables).
TEST_F(HostileFinalizers, OwnedObjectsAreDestroyedWhateverAScriptDoesToTheirClass) {
  ASSERT_EQ(Run("d = Quenvarel.VGateEntity_cl() v = Quenvarel.hkvVec3(1, 2, 3)"), "");
  VSmartPtr<VGateEntity_cl> door = DoorOf("d");
  ASSERT_EQ(door->GetRefCount(), 2);
  Check({
      {"getmetatable(d).__gc == debug.getregistry().SWIG.VGateEntity_cl.__gc", "true"},
      {"getmetatable(d)['.type']", "VGateEntity_cl"},
      {"getmetatable(d) == getmetatable(Quenvarel.VGateEntity_cl())", "true"},
      {"(function() getmetatable(d).__gc = nil end)()", "error: test:1: class metatable entry '__gc' is read-only"},
      {"(function() getmetatable(v).__index = nil end)()", "error: test:1: class metatable entry '__index' is read-only"},
      {"(function() getmetatable(v).__metatable = nil end)()", "error: test:1: class metatable entry '__metatable' is read-only"},
      {"(function() getmetatable(Quenvarel.hkvVec3()).__gc = nil return v.x end)()", "error: test:1: class metatable entry '__gc' is read-only"},
      {"getmetatable(getmetatable(v))", "false"},
  });
  ASSERT_EQ(Run("d = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(door->GetRefCount(), 1);

  // Taken away through the registry, with the handle alive until the state closes.
  ASSERT_EQ(Run("d = Quenvarel.VGateEntity_cl() debug.getregistry().SWIG.VGateEntity_cl.__gc = nil"), "");
  door = DoorOf("d");
  ASSERT_EQ(door->GetRefCount(), 2);
  scripts.DeInitScripting();
  EXPECT_EQ(door->GetRefCount(), 1);
  ASSERT_TRUE(scripts.InitScripting());
  L = scripts.GetMasterState();
  ASSERT_EQ(luaL_dofile(L, QV_LUA_CLIENT_DIR "/finalizers.lua"), 0);
}

// Finalizers of a script that call the module while the state closes, in the engine's build
// of Lua (Script/client/closing_client.lua, which the outside clients run too): what they ask
// for once the run-time's closer has run is refused with the closing text, what they made
// before is destroyed by the closer, and calls that make no new object answer. Each road's
// finalizer prints its last line as the state closes; nothing may be left (the program's
// leak check).
TEST(ClosingState, FinalizersThatCallTheModuleWhileTheStateClosesGetAnAnswer) {
  const struct {
    const char* road;
    const char* library;
    const char* last;  // the start of the road's last line; it ends with "done"
  } cases[] = {
      {"timers", QV_LUA_LIBRARY, "closing client: timers: "},
      {"unpaced", QV_LUA_LIBRARY, "closing client: unpaced: "},
      {"older", QV_LUA_LIBRARY, "closing client: older: 1000 vectors refused, plain values answer"},
      {"bare", QV_LUA_LIBRARY, "closing client: bare: "},
      {"engine", QV_ENGINE_LIBRARY, "closing client: engine: 1000 vectors refused, plain values answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    std::vector<std::string> printed;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushlightuserdata(L, &printed);
    lua_pushcclosure(
        L,
        [](lua_State* S) {
          auto* lines = static_cast<std::vector<std::string>*>(lua_touserdata(S, lua_upvalueindex(1)));
          lines->push_back(luaL_checkstring(S, 1));
          return 0;
        },
        1);
    lua_setglobal(L, "print");
    ASSERT_EQ(luaL_loadfile(L, QV_LUA_CLIENT_DIR "/closing_client.lua"), 0) << lua_tostring(L, -1);
    lua_pushstring(L, c.library);
    lua_pushstring(L, c.road);
    const bool ran = lua_pcall(L, 2, 0, 0) == 0;
    EXPECT_TRUE(ran) << lua_tostring(L, -1);
    // As the stock interpreter closes its state (the closer is one of its finalizers), between
    // two collection cycles.
    VLua::CloseLuaState(L, VLUA_CLOSER_BY_LUA);
    ASSERT_FALSE(printed.empty());
    const std::string& last = printed.back();
    EXPECT_EQ(last.rfind(c.last, 0), 0u) << last;
    EXPECT_TRUE(last.size() >= 4 && last.compare(last.size() - 4, 4, "done") == 0) << last;
  }
}

namespace {
// A chain of finalizers each of which makes something with `Make`, starts the next link of the
// chain and collects: the finalizers nest until Lua's limit of C calls, where the call of the
// next __gc fails ("C stack overflow") and that object's finalizer is never run. `Make` calls
// the module directly (no metamethod: a C call of its own would meet the limit first). Each
// round repeats it (tests/data/host/deep_finalizers_* run the same chain as the sample's level
// script).
const char* const kDeepFinalizers = R"(
  local rounds = ...
  local function trigger()
    local depth = 0
    local function chain()
      depth = depth + 1
      if depth > 197 then return end
      local p = newproxy(true)
      getmetatable(p).__gc = function()
        Make()
        chain()
        collectgarbage("collect")
      end
    end
    chain()
    pcall(collectgarbage, "collect")
    for _ = 1, 3 do pcall(collectgarbage, "collect") end
  end
  for _ = 1, rounds do trigger() end
  Make = nil
)";

// The doors a script made, known by their links (one reference each, given back at the end).
std::vector<VWeakRefLink*> g_TrackedDoors;
int TrackDoor(lua_State* L) {
  void* p = nullptr;
  if (VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]) == 0 && p) {
    VWeakRefLink* link = static_cast<VGateEntity_cl*>(p)->GetWeakRefLink();
    link->AddRef();
    g_TrackedDoors.push_back(link);
  }
  return 0;
}
int LiveTrackedDoors() {
  int live = 0;
  for (VWeakRefLink* link : g_TrackedDoors) live += link->IsAlive() ? 1 : 0;
  return live;
}
}  // namespace

// What handles made in such a chain own or count is not lost when Lua skips their finalizers:
// the state's closing gives it back (once). A handle on a scene entity (the cast of the level's
// actor, a component as a plain handle with its keeper, a member of a component) gives back its
// reference on the object's link; a handle that owns a door destroys it. While the state lives
// on, the counts show that the chain did skip finalizers (else the case would show nothing).
TEST_F(HostileFinalizers, WhatHandlesHoldIsGivenBackWhenTheStateClosesThoughLuaSkippedTheirFinalizers) {
  auto* actor = static_cast<VisBaseEntity_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3()));
  ASSERT_NE(actor, nullptr);
  IVObjectComponent* component = nullptr;
  {  // held while it joins: a throw there leaves it to this reference
    const IVObjectComponentPtr made = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDestructionComponent"));
    component = made.GetPtr();
    ASSERT_TRUE(actor->AddComponent(component));
  }
  VWeakRefLink* actorLink = actor->GetWeakRefLink();
  VWeakRefLink* componentLink = component->GetWeakRefLink();
  const struct {
    const char* make;
    VWeakRefLink* counted;  // the link whose count the handles raise, or null: the doors tracked
  } cases[] = {
      {"Make = function() Quenvarel.VCinematicActor_cl_Cast(actor) end", actorLink},
      {"local get, a = actor.GetComponentOfType, actor Make = function() get(a, 'VDestructionComponent') end", componentLink},
      {"local c = Quenvarel.VDestructionComponent_Cast(component) local get = getmetatable(c)['.get'].SmashDirection "
       "Make = function() get(c) end",
       componentLink},
      {"Make = function() TrackDoor(Quenvarel.VGateEntity_cl()) end", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    const int references = c.counted ? c.counted->GetRefCount() : 0;
    auto held = [&] { return c.counted ? c.counted->GetRefCount() - references : LiveTrackedDoors(); };
    lua_register(L, "TrackDoor", TrackDoor);
    Global("actor", actor);
    Global("component", component);
    ASSERT_EQ(Run(c.make), "");
    ASSERT_EQ(luaL_loadbuffer(L, kDeepFinalizers, strlen(kDeepFinalizers), "=deep finalizers"), 0);
    lua_pushinteger(L, 5);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0) << lua_tostring(L, -1);
    ASSERT_EQ(Run("actor = nil component = nil collectgarbage() collectgarbage()"), "");
    ASSERT_GT(held(), 0) << "no finalizer of a handle was skipped: the case shows nothing";

    scripts.DeInitScripting();
    EXPECT_EQ(held(), 0);
    ASSERT_TRUE(scripts.InitScripting());
    L = scripts.GetMasterState();
    ASSERT_EQ(luaL_dofile(L, QV_LUA_CLIENT_DIR "/finalizers.lua"), 0);
  }
  for (VWeakRefLink* link : g_TrackedDoors) link->Release();
  g_TrackedDoors.clear();
#ifdef QV_TEST_ASAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

namespace {
// A component that, taken off its owner (the owner going), pushes values into a Lua state: each
// a new handle in the state's set of handles, which grows (and may be rebuilt) meanwhile.
class PushingComponent : public IVObjectComponent {
 public:
  // Few enough that the collector does not step inside the closer (it would run the older
  // finalizer there, before the closer is done), enough that the set grows a few times.
  static constexpr int PUSHES = 4;
  static inline lua_State* s_pState = nullptr;
  static inline int s_iPushes = 0;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    if (!pOwner && GetOwner() && s_pState) {
      lua_checkstack(s_pState, 2);
      for (int i = 0; i < PUSHES; ++i) {
        const hkvQuat q;
        VLua::PushPlainCopy(s_pState, &q, sizeof(q), QuenvarelLua::Types[QuenvarelLua::T_hkvQuat]);
        lua_pop(s_pState, 1);
        ++s_iPushes;
      }
    }
    IVObjectComponent::SetOwner(pOwner);
  }
};
}  // namespace

// The state's closer gives back what every handle still there holds, though doing so runs code
// that puts new handles into the set it walks: every handle answers as a null handle to a
// finalizer that runs after the closer (made before the module opened), and what the handles
// held went once. The doors are made by a finalizer while the state closes (Lua does not
// finalize them), each with a component that pushes values into the state as the door goes.
TEST_F(HostileFinalizers, TheCloserLeavesNoHandleHoldingThoughGivingBackPutsHandlesIntoItsSet) {
  lua_State* S = luaL_newstate();
  luaL_openlibs(S);
  static int s_iNull = -1, s_iKept = -1;
  lua_register(S, "Answer", [](lua_State* s) {
    s_iNull = (int)lua_tointeger(s, 1);
    s_iKept = (int)lua_tointeger(s, 2);
    return 0;
  });
  lua_register(S, "AttachPusher", [](lua_State* s) {
    void* p = nullptr;
    if (VLua::ConvertPtr(s, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]) == 0 && p)
      static_cast<VGateEntity_cl*>(p)->AddComponent(IVObjectComponentPtr(new PushingComponent()));
    return 0;
  });
  const char* const kOlder = R"(
    Kept = {}
    Older = newproxy(true)
    getmetatable(Older).__gc = function()
      local null = 0
      for _, h in ipairs(Kept) do if swig_type(h) == "nil" then null = null + 1 end end
      Answer(null, #Kept)
    end
  )";
  ASSERT_EQ(luaL_dostring(S, kOlder), 0) << lua_tostring(S, -1);
  VLuaVision::OpenModule(S);
  QuenvarelLua::OpenModule(S);
  lua_settop(S, 0);
  const char* const kNewer = R"(
    Newer = newproxy(true)
    getmetatable(Newer).__gc = function()
      for i = 1, 200 do
        local d = Quenvarel.VGateEntity_cl()
        AttachPusher(d)
        Kept[#Kept + 1] = d
      end
    end
  )";
  ASSERT_EQ(luaL_dostring(S, kNewer), 0) << lua_tostring(S, -1);
  PushingComponent::s_pState = S;
  PushingComponent::s_iPushes = 0;
  VLua::CloseLuaState(S, VLUA_CLOSER_BY_LUA);
  PushingComponent::s_pState = nullptr;
  EXPECT_EQ(s_iKept, 200);
  EXPECT_EQ(s_iNull, 200);
  EXPECT_EQ(PushingComponent::s_iPushes, 200 * PushingComponent::PUSHES);
}
