// The Lua state's close against what a script's finalizers do with the module's handles, counted
// on the C++ side: every reference a handle took on an engine object's link or on a resource (the
// actor's mesh) is given back once, and every object a handle owns goes, whatever the order of the finalizers around the
// run-time's closer, and when Lua skips the closer's own finalizer. Each case closes a state of
// its own the way one of the module's hosts does: the closer left to Lua (it is one of the state's
// finalizers), the engine's script manager (it runs the closer itself first), or a Lua of its own
// that opened the modules through their luaopen_ entries (the stock interpreter: the state's end
// is hooked); each between two collection cycles (VLua::CloseLuaState), as a script's finalizer
// may collect while the state closes.
#include <lua.hpp>

#include <string>
#include <vector>

#include "EventObjects/VGateEntity_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VWeakRefLink.h"
#include "Vision/Vision.h"

namespace {
enum class Closing {
  ByLua,        // lua_close with the closer left to Lua: it runs as one of the state's finalizers
  CloserFirst,  // VLua::RunCloser, then lua_close (what the engine's script manager does)
  Hooked,       // the modules opened through luaopen_Vision and luaopen_Quenvarel, the closer left to Lua
};
const char* ClosingName(Closing how) {
  return how == Closing::ByLua ? "lua_close" : how == Closing::CloserFirst ? "closer first" : "hooked";
}

int OpenThroughEntries(lua_State* L) {
  lua_settop(L, 0);
  luaopen_Vision(L);
  luaopen_Quenvarel(L);
  return 0;
}

// A state of its own with the standard libraries and both modules (the engine's first, as the
// engine's script manager opens them).
lua_State* OpenState(Closing how) {
  lua_State* S = luaL_newstate();
  luaL_openlibs(S);
  if (how == Closing::Hooked) {
    EXPECT_EQ(lua_cpcall(S, OpenThroughEntries, nullptr), 0);
  } else {
    VLuaVision::OpenModule(S);
    QuenvarelLua::OpenModule(S);
  }
  lua_settop(S, 0);
  return S;
}
// Closed between two collection cycles, with the closer first or left to Lua.
void CloseState(lua_State* S, Closing how) {
  VLua::CloseLuaState(S, how == Closing::CloserFirst ? VLUA_CLOSER_FIRST : VLUA_CLOSER_BY_LUA);
}
std::string RunIn(lua_State* S, const std::string& code) {
  if (luaL_loadbuffer(S, code.data(), code.size(), "=test") == 0 && lua_pcall(S, 0, 0, 0) == 0) return "";
  std::string e = lua_isstring(S, -1) ? lua_tostring(S, -1) : "(not a text)";
  lua_pop(S, 1);
  return e;
}
void EngineGlobal(lua_State* S, const char* name, VTypedObject* object) {
  VScriptResourceManager::PushEngineHandle(S, object);
  lua_setglobal(S, name);
}

// The doors a script made, known by their links (one reference each, given back at the end).
std::vector<VWeakRefLink*> g_Doors;
int TrackDoor(lua_State* L) {
  void* p = nullptr;
  if (VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]) == 0 && p) {
    VWeakRefLink* link = static_cast<VGateEntity_cl*>(p)->GetWeakRefLink();
    link->AddRef();
    g_Doors.push_back(link);
  }
  lua_settop(L, 1);
  return 1;
}
int LiveDoors() {
  int live = 0;
  for (VWeakRefLink* link : g_Doors) live += link->IsAlive() ? 1 : 0;
  return live;
}
void ForgetDoors() {
  for (VWeakRefLink* link : g_Doors) link->Release();
  g_Doors.clear();
}

class ClosingStates : public QuenvarelModule {
 protected:
  void SetUp() override {
    QuenvarelModule::SetUp();
    actor = static_cast<VisBaseEntity_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3()));
    ASSERT_NE(actor, nullptr);
    actor->SetMesh("Hero.model");
    mesh = actor->GetMesh();
    ASSERT_NE(mesh, nullptr);
    meshReferences = mesh->GetRefCount();
    // Held while it joins: a component nobody holds stays its maker's when the add fails or a
    // callee throws there, and goes with this reference then.
    const IVObjectComponentPtr made = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDestructionComponent"));
    component = made.GetPtr();
    ASSERT_TRUE(actor->AddComponent(component));
    actorLink = actor->GetWeakRefLink();
    componentLink = component->GetWeakRefLink();
    actorReferences = actorLink->GetRefCount();
    componentReferences = componentLink->GetRefCount();
  }
  void TearDown() override {
    ForgetDoors();
    QuenvarelModule::TearDown();
  }
  // A state of its own with the actor and its component as the engine hands them to scripts.
  lua_State* Open(Closing how) {
    lua_State* S = OpenState(how);
    EngineGlobal(S, "A", actor);
    EngineGlobal(S, "C", component);
    lua_register(S, "TrackDoor", TrackDoor);
    return S;
  }
  VisBaseEntity_cl* actor = nullptr;
  IVObjectComponent* component = nullptr;
  VWeakRefLink* actorLink = nullptr;
  VWeakRefLink* componentLink = nullptr;
  int actorReferences = 0;
  int componentReferences = 0;
  VDynamicMesh* mesh = nullptr;  // the actor's, which the actor and the mesh manager keep
  int meshReferences = 0;
};
}  // namespace

// A finalizer that runs while the state closes takes a handle on an engine object, collects it by
// hand through a class's __gc (or drops it) and runs a collection, which runs the closer and then
// queues the handle's own finalizer (a plain handle's keeper, a class handle's __gc) after it. The
// closer gave back the handle's reference; the late finalizer gives back nothing more, so each
// link ends with the references it had before the state opened.
TEST_F(ClosingStates, AFinalizerAroundTheCloserGivesBackEachReferenceOnce) {
  const struct {
    const char* kind;
    const char* take;
  } kinds[] = {
      {"plain component (its keeper)", "A:GetComponentOfType('VDestructionComponent')"},
      {"cast of the actor", "Quenvarel.VCinematicActor_cl_Cast(A)"},
      {"component", "Quenvarel.VDestructionComponent_Cast(C)"},
      {"member of the component", "Quenvarel.VDestructionComponent_Cast(C).SmashDirection"},
      {"mesh of the actor (its keeper)", "A:GetMesh()"},
  };
  const struct {
    const char* name;
    const char* code;
  } acts[] = {
      {"collected by hand", "(function() local h = Take() gc(h) end)() collectgarbage('collect')"},
      {"dropped", "(function() Take() end)() collectgarbage('collect')"},
      {"brought back", "(function() local h = Take() local p = newproxy(true) getmetatable(p).__gc = function() Back = h end end)() "
                       "collectgarbage('collect')"},
  };
  const struct {
    const char* name;
    const char* code;  // %s: the act
  } places[] = {
      {"before the closer", "P = newproxy(true) getmetatable(P).__gc = function() %s end"},
      {"queued after it", "T = newproxy(true) getmetatable(T).__gc = function() "
                          "(function() local p = newproxy(true) getmetatable(p).__gc = function() %s end end)() "
                          "collectgarbage('collect') end"},
  };
  for (Closing how : {Closing::ByLua, Closing::CloserFirst, Closing::Hooked})
    for (const auto& kind : kinds)
      for (const auto& act : acts)
        for (const auto& place : places) {
          SCOPED_TRACE(std::string(ClosingName(how)) + ", " + kind.kind + ", " + act.name + ", " + place.name);
          lua_State* S = Open(how);
          char finalizer[512];
          snprintf(finalizer, sizeof(finalizer), place.code, act.code);
          ASSERT_EQ(RunIn(S, std::string("gc = getmetatable(Quenvarel.hkvVec3()).__gc Take = function() return ") + kind.take +
                                 " end Kept = Take() " + finalizer),
                    "");
          CloseState(S, how);
          EXPECT_EQ(actorLink->GetRefCount(), actorReferences);
          EXPECT_EQ(componentLink->GetRefCount(), componentReferences);
          EXPECT_EQ(mesh->GetRefCount(), meshReferences);
        }
}

// Finalizers that nest collections down to Lua's limit of C calls while the state closes make Lua
// skip every finalizer it pops at that depth, the closer's own among them. What the handles own
// (doors made by their constructor, timers) and the references they hold (casts of the actor, its
// mesh) is
// given back all the same: the engine's script manager runs the closer itself before it closes
// its state, and a Lua of its own that opened the modules through their entries gives it back at
// the state's end.
TEST_F(ClosingStates, WhatHandlesHoldIsGivenBackThoughLuaSkipsTheCloser) {
  const char* const kSkippingChain = R"(
    Owned = { TrackDoor(Quenvarel.VGateEntity_cl()), TrackDoor(Quenvarel.VGateEntity_cl()), Quenvarel.LogicTimer(),
              Quenvarel.VCinematicActor_cl_Cast(A), A:GetComponentOfType('VDestructionComponent'), A:GetMesh() }
    local depth, drained = 0, false
    Chain = {}
    for i = 1, 300 do
      local p = newproxy(true)
      getmetatable(p).__gc = function()
        depth = depth + 1
        -- handles made while the state closes, before the closer would run
        if depth < 4 then Made = { TrackDoor(Quenvarel.VGateEntity_cl()), Quenvarel.VCinematicActor_cl_Cast(A), A:GetMesh() } end
        for k = 1, 400 do
          if drained then break end
          if depth == 1 then pcall(pcall, collectgarbage, "collect") else pcall(collectgarbage, "collect") end
        end
        drained = true
        depth = depth - 1
      end
      Chain[i] = p
    end
  )";
  for (Closing how : {Closing::CloserFirst, Closing::Hooked}) {
    SCOPED_TRACE(ClosingName(how));
    lua_State* S = Open(how);
    ASSERT_EQ(RunIn(S, kSkippingChain), "");
    ASSERT_EQ(LiveDoors(), 2);
    CloseState(S, how);
    EXPECT_EQ(LiveDoors(), 0);
    EXPECT_EQ(actorLink->GetRefCount(), actorReferences);
    EXPECT_EQ(componentLink->GetRefCount(), componentReferences);
    EXPECT_EQ(mesh->GetRefCount(), meshReferences);
    ForgetDoors();
  }
  // The engine's script manager, on its own state, with the same chain.
  EngineGlobal(L, "A", actor);
  lua_register(L, "TrackDoor", TrackDoor);
  ASSERT_EQ(Run(kSkippingChain), "");
  scripts.DeInitScripting();
  EXPECT_EQ(LiveDoors(), 0);
  EXPECT_EQ(actorLink->GetRefCount(), actorReferences);
  EXPECT_EQ(componentLink->GetRefCount(), componentReferences);
  EXPECT_EQ(mesh->GetRefCount(), meshReferences);
  ASSERT_TRUE(scripts.InitScripting());
  L = scripts.GetMasterState();
}

namespace {
lua_State* g_pOther = nullptr;
VisBaseEntity_cl* g_pOtherActor = nullptr;
std::string g_sOtherError;
// Opens another state from inside a finalizer of the closing one and makes handles on the actor
// there: they take the records the closing state's closer gave back to the pool.
int OpenOther(lua_State*) {
  g_pOther = OpenState(Closing::ByLua);
  EngineGlobal(g_pOther, "A", g_pOtherActor);
  g_sOtherError = RunIn(g_pOther, "Casts = {} for i = 1, 200 do Casts[i] = Quenvarel.VCinematicActor_cl_Cast(A) end");
  return 0;
}
}  // namespace

// Record blocks are kept for reuse once a state's closer has run: a finalizer of the closed state
// that runs after the closer (a keeper queued after it by a collection) finds its record in use by
// another state under another generation, and leaves it alone.
TEST_F(ClosingStates, AFinalizerAfterTheCloserLeavesARecordAnotherStateUses) {
  lua_State* S = Open(Closing::ByLua);
  lua_register(S, "OpenOther", OpenOther);
  g_pOtherActor = actor;
  ASSERT_EQ(RunIn(S, R"(
    P = newproxy(true)
    getmetatable(P).__gc = function()
      -- plain handles made as the state closes go: the collection queues their keepers after the
      -- closer, behind the finalizer that opens the other state
      (function()
        local gc = getmetatable(Quenvarel.hkvVec3()).__gc
        for i = 1, 100 do gc(A:GetComponentOfType('VDestructionComponent')) end
      end)()
      Q = newproxy(true)
      getmetatable(Q).__gc = function() OpenOther() end
      Q = nil
      collectgarbage('collect')
    end
  )"),
            "");
  CloseState(S, Closing::ByLua);
  ASSERT_NE(g_pOther, nullptr);
  EXPECT_EQ(g_sOtherError, "");
  EXPECT_EQ(componentLink->GetRefCount(), componentReferences);
  EXPECT_EQ(actorLink->GetRefCount(), actorReferences + 200 + 1);  // the casts and the global
  CloseState(g_pOther, Closing::ByLua);
  g_pOther = nullptr;
  EXPECT_EQ(actorLink->GetRefCount(), actorReferences);
}

namespace {
VDynamicMesh* g_pPushedMesh = nullptr;
std::string g_sLate;
// A host's own C function that pushes the mesh, called from a finalizer as the state closes.
int PushMesh(lua_State* L) {
  VLua::PushPointer(L, g_pPushedMesh, VLuaVision::Types[VLuaVision::T_VDynamicMesh], 0);
  return 1;
}
// What the late finalizer met (an error in a finalizer as the state closes is not seen).
int Note(lua_State* L) {
  g_sLate = luaL_checkstring(L, 1);
  return 0;
}
}  // namespace

// Once the closer has run nothing would give back what a new handle holds: a mesh a host pushes
// then (from a finalizer of the closing state) is pushed as nil and keeps its count, and a mesh
// handle made before answers as a null handle.
TEST_F(ClosingStates, AResourcePushedAfterTheCloserIsRefused) {
  g_pPushedMesh = mesh;
  for (Closing how : {Closing::ByLua, Closing::CloserFirst}) {
    SCOPED_TRACE(ClosingName(how));
    lua_State* S = Open(how);
    lua_register(S, "PushMesh", PushMesh);
    lua_register(S, "Note", Note);
    g_sLate.clear();
    ASSERT_EQ(RunIn(S, R"(
      Before = PushMesh()
      assert(swig_type(Before) == 'VDynamicMesh *')
      T = newproxy(true)
      getmetatable(T).__gc = function()
        (function()
          local p = newproxy(true)
          getmetatable(p).__gc = function()
            Note(tostring(PushMesh()) .. ' ' .. swig_type(Before))
          end
        end)()
        collectgarbage('collect')
      end
    )"),
              "");
    EXPECT_EQ(mesh->GetRefCount(), meshReferences + 1);
    CloseState(S, how);
    EXPECT_EQ(g_sLate, "nil nil");
    EXPECT_EQ(mesh->GetRefCount(), meshReferences);
  }
  g_pPushedMesh = nullptr;
}

namespace {
std::vector<std::string> g_Notes;
int NoteLine(lua_State* L) {
  g_Notes.push_back(luaL_checkstring(L, 1));
  return 0;
}
}  // namespace

// A finalizer that runs a full collection while the state closes, the state closing part way
// through a collection cycle: Lua 5.1's lua_close puts every userdata with a finalizer on its
// circular list of finalizers while the collector, in its sweep of the handles, may still point
// into one of them, and the finalizer's collection would sweep on through that list and never
// return. The state is brought to the end of its cycle before lua_close, whoever closes it (the
// engine's script manager, a host's own state with the closer first, a Lua of its own that leaves
// the closer to Lua), wherever in the cycle the collector was stopped, also when the finalizers of
// that collection raise (more of them than the collection is run again for) and when one of them
// steps the collector part way through the next cycle before it raises.
TEST_F(ClosingStates, AFinalizerCollectsWhileTheStateClosesPartWayThroughACycle) {
  // Steps of the collector (step multiplier 1: one step sweeps a few dozen objects) before the end
  // of a cycle, where the collector stands as the state closes. Userdata are swept last, so the
  // sweep of the 2,000 handles takes most of those steps; the first and the last are controls.
  const int kStepsBeforeTheEnd[] = {1, 3, 10, 25, 40, 60};
  const struct {
    const char* name;
    const char* made;     // more finalizers, kept while the collector is placed
    const char* dropped;  // then dropped, allocating nothing
  } others[] = {
      {"nothing else", "", ""},
      {"finalizers that raise",
       "Raisers = {} for i = 1, 40 do local p = newproxy(true) getmetatable(p).__gc = function() error('raised as the state "
       "closes') end Raisers[i] = p end",
       "Raisers = nil"},
      {"a finalizer that steps into the next cycle and raises",
       "Stepper = newproxy(true) getmetatable(Stepper).__gc = function() repeat until collectgarbage('step', 0) "
       "for i = 1, Steps - Before do collectgarbage('step', 0) end error('raised part way through a cycle') end",
       "Stepper = nil"},
  };
  enum Road { ScriptManager, CloserFirst, ByLua };
  for (Road road : {ScriptManager, CloserFirst, ByLua})
    for (const auto& other : others)
      for (int before : kStepsBeforeTheEnd) {
        SCOPED_TRACE(std::string(road == ScriptManager ? "the script manager" : road == CloserFirst ? "closer first" : "lua_close") +
                     ", " + other.name + ", " + std::to_string(before) + " steps before the end of the cycle");
        lua_State* S = road == ScriptManager ? L : Open(road == CloserFirst ? Closing::CloserFirst : Closing::ByLua);
        lua_register(S, "Note", NoteLine);
        g_Notes.clear();
        ASSERT_EQ(RunIn(S, std::string("Before = ") + std::to_string(before) + R"(
          Keep = {}
          for i = 1, 2000 do Keep[i] = Quenvarel.LogicTimer() end
          Closing = newproxy(true)
          getmetatable(Closing).__gc = function()
            collectgarbage('collect')
            Note('the full collection returned')
          end
          )" + other.made + R"(
          collectgarbage('collect')
          collectgarbage('setstepmul', 1)
          local steps = 0
          repeat steps = steps + 1 until collectgarbage('step', 0)
          Steps = steps
          for i = 1, steps - Before do collectgarbage('step', 0) end
          )" + other.dropped + R"(
          collectgarbage('stop')
        )"),
                  "");
        if (road == ScriptManager) {
          scripts.DeInitScripting();
          ASSERT_TRUE(scripts.InitScripting());
          L = scripts.GetMasterState();
        } else {
          CloseState(S, road == CloserFirst ? Closing::CloserFirst : Closing::ByLua);
        }
        EXPECT_EQ(g_Notes, std::vector<std::string>{"the full collection returned"});
      }
}
