// The cost of the module's bound functions against hand-written lua_CFunctions that
// do the same through the same metatable path: a bound getter (hkvVec3:getLength),
// an attribute read (hkvVec3.x), a three-argument overload dispatch (hkvVec3:set with
// three numbers, two forms), a cast (Quenvarel.CMover_Cast of an engine handle), a
// character method with three arguments (CMover:AddExtraMoving), a component field
// write (VDestructionComponent.Friction) and an entity's mesh (VisBaseEntity_cl:GetMesh, a new
// handle that holds the mesh each call, collected by the loop's garbage collection).
// Each case runs 1000 calls in one Lua loop; items are calls.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cmath>

#include "Characters/CMover.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/Vision.h"

namespace {
// The same constant is passed to Lua as n and multiplied into the item count, so the time per item
// stays the time per call if it changes. The cost of entering Lua once per iteration is spread
// over these calls.
constexpr int CALLS = 1000;

// lua_error does not come back: it unwinds to the lua_pcall in RunLoop, which reports the message.
// The abort is not reached and only backs the noreturn promise, which lets callers go on without a
// return after a failed check.
[[noreturn]] void Raise(lua_State* L, const char* message) {
  lua_pushstring(L, message);
  lua_error(L);
  abort();
}
// The userdata test comes first, so a number, string or nil is refused before any conversion is
// tried. A negative result from ConvertPtr means that the userdata does not fit the vector type.
hkvVec3* HandVec(lua_State* L, int i) {
  void* p = nullptr;
  if (!lua_isuserdata(L, i) || VLua::ConvertPtr(L, i, &p, VLuaVision::Types[VLuaVision::T_hkvVec3]) < 0)
    Raise(L, "not a vector");
  return static_cast<hkvVec3*>(p);
}
// The colon call V:getLength_hand() passes V itself, so a call without further arguments has a
// count of 1.
int HandGetLength(lua_State* L) {
  if (lua_gettop(L) != 1) Raise(L, "count");
  lua_pushnumber(L, HandVec(L, 1)->getLength());
  return 1;
}
int HandX(lua_State* L) {
  if (lua_gettop(L) != 1) Raise(L, "count");
  lua_pushnumber(L, HandVec(L, 1)->x);
  return 1;
}
// The counts include the object: V:set_hand(i, 2, 3) arrives with n == 4 and takes the first form,
// while a single number arrives with n == 2 and fills all three components. The object is
// converted once, before either form is tried. lua_isnumber also accepts strings that convert to
// numbers.
int HandSet(lua_State* L) {
  const int n = lua_gettop(L);
  void* p = nullptr;
  const bool self = lua_isuserdata(L, 1) && VLua::ConvertPtr(L, 1, &p, VLuaVision::Types[VLuaVision::T_hkvVec3]) == 0;
  if (n == 4 && self && lua_isnumber(L, 2) && lua_isnumber(L, 3) && lua_isnumber(L, 4)) {
    static_cast<hkvVec3*>(p)->set((float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3), (float)lua_tonumber(L, 4));
    return 0;
  }
  if (n == 2 && self && lua_isnumber(L, 2)) {
    const float f = (float)lua_tonumber(L, 2);
    static_cast<hkvVec3*>(p)->set(f, f, f);
    return 0;
  }
  Raise(L, "no form fits");
}
// Only a wrong count or a value that is no object raises an error. A null object or one of another
// type gives a warning and nil, so a script can test the result, and one value is returned either
// way.
int HandCast(lua_State* L) {
  if (lua_gettop(L) != 1) Raise(L, "count");
  void* p = nullptr;
  if ((!lua_isuserdata(L, 1) && !lua_isnil(L, 1)) ||
      VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_VTypedObject]) < 0)
    Raise(L, "not an object");
  auto* o = static_cast<VTypedObject*>(p);
  if (o && o->IsOfType(CMover::GetClassTypeId())) {
    // The cast to CMover comes before the push because the handle is tagged with the CMover type,
    // so the stored address must be that of the CMover.
    VLua::PushPointer(L, static_cast<CMover*>(o), QuenvarelLua::Types[QuenvarelLua::T_CMover], 0);
  } else {
    Vision::Error.Warning("[Lua] Cannot cast to %s!", "CMover");
    lua_pushnil(L);
  }
  return 1;
}

// The twins check what the bound ones check: the count, the object (a handle whose
// object is gone converts to null) and the kinds of the numbers.
int HandAddExtraMoving(lua_State* L) {
  if (lua_gettop(L) != 4) Raise(L, "count");
  void* p = nullptr;
  if (!lua_isuserdata(L, 1) || VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_CMover]) < 0 || !p)
    Raise(L, "not a character");
  if (!lua_isnumber(L, 2) || !lua_isnumber(L, 3) || !lua_isnumber(L, 4)) Raise(L, "not a number");
  static_cast<CMover*>(p)->AddExtraMoving((float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3), (float)lua_tonumber(L, 4));
  return 0;
}
int HandFrictionSet(lua_State* L) {
  if (lua_gettop(L) != 2) Raise(L, "count");
  void* p = nullptr;
  if (!lua_isuserdata(L, 1) || VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_VDestructionComponent]) < 0 || !p)
    Raise(L, "not a component");
  if (!lua_isnumber(L, 2)) Raise(L, "not a number");
  const float f = (float)lua_tonumber(L, 2);
  // A NaN or infinite value, such as 1/0 in Lua, leaves the field as it was and raises no error.
  if (std::isfinite(f)) static_cast<VDestructionComponent*>(p)->Friction = f;
  return 0;
}

int HandGetMesh(lua_State* L) {
  if (lua_gettop(L) != 1) Raise(L, "count");
  void* p = nullptr;
  if (!lua_isuserdata(L, 1) || VLua::ConvertPtr(L, 1, &p, VLuaVision::Types[VLuaVision::T_VisBaseEntity_cl]) < 0 || !p)
    Raise(L, "not an entity");
  VLua::PushPointer(L, static_cast<VisBaseEntity_cl*>(p)->GetMesh(), VLuaVision::Types[VLuaVision::T_VDynamicMesh], 0);
  return 1;
}

// One Lua state and one set of engine objects serve all the cases, so what one case writes is seen
// by the next. There is no destructor: the state stays open until the process ends.
struct World {
  lua_State* L = nullptr;
  World() {
    Vision::Init();
    L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_Vision(L);
    luaopen_Quenvarel(L);
    // Drops whatever the two open functions left on the stack, so the negative indices below count
    // from a known bottom.
    lua_settop(L, 0);
    // The twins sit where the bound ones sit: the class's ".fn" and ".get", the module table.
    VLua::PushClassMetatable(L, "hkvVec3");
    // The stack now holds the metatable and its ".fn" table. Each function pushed on top moves
    // that table to -2, and lua_setfield pops the function again.
    lua_getfield(L, -1, ".fn");
    lua_pushcfunction(L, HandGetLength);
    lua_setfield(L, -2, "getLength_hand");
    lua_pushcfunction(L, HandSet);
    lua_setfield(L, -2, "set_hand");
    // Pops only ".fn", so the metatable is on top again for the look-up of ".get".
    lua_pop(L, 1);
    lua_getfield(L, -1, ".get");
    lua_pushcfunction(L, HandX);
    lua_setfield(L, -2, "x_hand");
    lua_settop(L, 0);
    // The cast is called as a plain function, Q.CMover_Cast_hand(mover), so it goes into the
    // module table and not into a class's metatable.
    lua_getglobal(L, "Quenvarel");
    lua_pushcfunction(L, HandCast);
    lua_setfield(L, -2, "CMover_Cast_hand");
    lua_settop(L, 0);
    VLua::PushClassMetatable(L, "CMover");
    lua_getfield(L, -1, ".fn");
    lua_pushcfunction(L, HandAddExtraMoving);
    lua_setfield(L, -2, "AddExtraMoving_hand");
    lua_settop(L, 0);
    VLua::PushClassMetatable(L, "VDestructionComponent");
    // An assignment such as C.Friction_hand = i looks for its function in ".set", which is why
    // this one does not go into ".fn".
    lua_getfield(L, -1, ".set");
    lua_pushcfunction(L, HandFrictionSet);
    lua_setfield(L, -2, "Friction_hand");
    lua_settop(L, 0);
    VLua::PushClassMetatable(L, "VisBaseEntity_cl");
    lua_getfield(L, -1, ".fn");
    lua_pushcfunction(L, HandGetMesh);
    lua_setfield(L, -2, "GetMesh_hand");
    lua_settop(L, 0);
    VisBaseEntity_cl* character = Vision::Game.CreateEntity("CMover", hkvVec3());
    auto* component = new VDestructionComponent();
    character->AddComponent(component);
    VLuaVision::PushEngineObject(L, character);
    lua_setglobal(L, "mover");
    VLuaVision::PushEngineObject(L, component);
    lua_setglobal(L, "component");
    // A plain entity with a model of its own (the only holder of the mesh).
    VisBaseEntity_cl* modelled = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Bench.model");
    mesh->LoadFromText("<model><surface name='S'/><geometry vertices='3' triangles='1'/></model>");
    modelled->SetMesh(mesh.GetPtr());
    VLuaVision::PushEngineObject(L, modelled);
    lua_setglobal(L, "modelled");
    // Needs the globals set above. The casts turn the engine handles into handles of the derived
    // classes, through which AddExtraMoving and Friction are reached. V starts with length 5 (3,
    // 4, 0).
    luaL_dostring(L, "V = Quenvarel.hkvVec3(3, 4, 0) M = Quenvarel.CMover_Cast(mover) C = Quenvarel.VDestructionComponent_Cast(component)");
  }
};
// The world is built on the first call, so the engine starts with the first case that runs and not
// during static initialisation.
World& GetWorld() {
  static World w;
  return w;
}

// Runs `body` (a loop over n with the vector V, the engine handles mover and E, the module Q) per iteration.
void RunLoop(benchmark::State& state, const char* body) {
  lua_State* L = GetWorld().L;
  // The outer chunk copies the globals into locals that the returned function captures, so the
  // timed loop reads upvalues and pays for no global look-ups. Compiling also stays outside the
  // timing.
  std::string code =
      std::string("local V, mover, Q, M, C, E = V, mover, Quenvarel, M, C, modelled return function(n) ") + body + " end";
  if (luaL_dostring(L, code.c_str())) {
    state.SkipWithError(lua_tostring(L, -1));
    return;
  }
  // An absolute index, since the pushes in the loop move the top of the stack.
  const int fn = lua_gettop(L);
  for (auto _ : state) {
    // lua_pcall consumes the function and its argument, so each iteration calls a copy. With no
    // results asked for, the stack is level again after a successful call.
    lua_pushvalue(L, fn);
    lua_pushinteger(L, CALLS);
    if (lua_pcall(L, 1, 0, 0)) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_settop(L, 0);
  // A full collection after the timed loop keeps this case's garbage from being charged to the
  // next one.
  lua_gc(L, LUA_GCCOLLECT, 0);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
}  // namespace

static void BM_Getter_Bound(benchmark::State& s) { RunLoop(s, "local t = 0 for i = 1, n do t = t + V:getLength() end"); }
static void BM_Getter_Hand(benchmark::State& s) { RunLoop(s, "local t = 0 for i = 1, n do t = t + V:getLength_hand() end"); }
static void BM_Attribute_Bound(benchmark::State& s) { RunLoop(s, "local t = 0 for i = 1, n do t = t + V.x end"); }
static void BM_Attribute_Hand(benchmark::State& s) { RunLoop(s, "local t = 0 for i = 1, n do t = t + V.x_hand end"); }
// Writes to the shared V: after a full loop it holds (1000, 2, 3).
static void BM_Overload3_Bound(benchmark::State& s) { RunLoop(s, "for i = 1, n do V:set(i, 2, 3) end"); }
static void BM_Overload3_Hand(benchmark::State& s) { RunLoop(s, "for i = 1, n do V:set_hand(i, 2, 3) end"); }
// Uses the uncast handle mover, while the method cases below use M, the result of such a cast.
static void BM_Cast_Bound(benchmark::State& s) { RunLoop(s, "for i = 1, n do local c = Q.CMover_Cast(mover) end"); }
static void BM_Cast_Hand(benchmark::State& s) { RunLoop(s, "for i = 1, n do local c = Q.CMover_Cast_hand(mover) end"); }
static void BM_CharacterMethod3_Bound(benchmark::State& s) { RunLoop(s, "for i = 1, n do M:AddExtraMoving(i, 2, 0.5) end"); }
static void BM_CharacterMethod3_Hand(benchmark::State& s) { RunLoop(s, "for i = 1, n do M:AddExtraMoving_hand(i, 2, 0.5) end"); }
static void BM_ComponentFieldWrite_Bound(benchmark::State& s) { RunLoop(s, "for i = 1, n do C.Friction = i end"); }
static void BM_ComponentFieldWrite_Hand(benchmark::State& s) { RunLoop(s, "for i = 1, n do C.Friction_hand = i end"); }
// Each handle is dropped at the end of its turn, so collection work can fall inside the timed
// loop.
static void BM_EntityMesh_Bound(benchmark::State& s) { RunLoop(s, "for i = 1, n do local m = E:GetMesh() end"); }
static void BM_EntityMesh_Hand(benchmark::State& s) { RunLoop(s, "for i = 1, n do local m = E:GetMesh_hand() end"); }
// Cases run in the order of registration by default, so the getter and attribute pairs read V as
// (3, 4, 0) before the overload cases change it. Each bound case stands next to its twin for
// comparison.
BENCHMARK(BM_Getter_Bound);
BENCHMARK(BM_Getter_Hand);
BENCHMARK(BM_Attribute_Bound);
BENCHMARK(BM_Attribute_Hand);
BENCHMARK(BM_Overload3_Bound);
BENCHMARK(BM_Overload3_Hand);
BENCHMARK(BM_Cast_Bound);
BENCHMARK(BM_Cast_Hand);
BENCHMARK(BM_CharacterMethod3_Bound);
BENCHMARK(BM_CharacterMethod3_Hand);
BENCHMARK(BM_ComponentFieldWrite_Bound);
BENCHMARK(BM_ComponentFieldWrite_Hand);
BENCHMARK(BM_EntityMesh_Bound);
BENCHMARK(BM_EntityMesh_Hand);
