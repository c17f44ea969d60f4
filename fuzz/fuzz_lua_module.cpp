// Fuzzes the Lua module: each input is decoded into a generated Lua chunk of up to
// 48 protected calls of the module's functions and of the methods, attributes and
// operators of its classes on handles of every bound class (game objects,
// characters, particles, timers, cinematic actors, doors, the four components, the scene manager, the
// options and the engine's classes), with arguments drawn from hostile values (NaN,
// infinities, huge numbers, long texts, foreign userdata, light userdata, nil,
// handles of other classes, userdata whose bytes and metatable imitate a handle),
// direct calls of every function of the module's metatable and of every class
// metatable (__index, __newindex, __gc, __tostring, __concat, __eq and the operators)
// with any value at any argument, stores of keys and fields on handles, and frames
// run in between, so that objects a call removed or released are disposed while their
// handles live on. Every input runs in a fresh set of entities; its handles are
// collected after it.
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/Script/ForeignUserdata.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/QuenvarelScriptManager.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"

namespace {
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  bool Done() const { return pos >= size; }
};

// Values the calls take their arguments from (Lua expressions).
const char* const kValues[] = {
    "nil", "true", "false", "0", "1", "-1", "2.9", "-0.5", "70000", "4294967296", "2^63", "-(2^63)", "1e308", "-1e308",
    "0/0", "1/0", "-1/0", "'12abc'", "''", "'x'", "string.rep('y', 3000)", "{}", "print", "io.stdout", "coroutine.create(print)",
    "light", "V", "M", "B", "C", "K", "mover", "particle", "gate", "plain", "comp", "Quenvarel.V_RGBA_RED", "Quenvarel.GetPlugInManager()",
    "Quenvarel.GetSystemOption()", "Quenvarel.CMover_Cast(mover)", "Quenvarel.GameParticle_cl_Cast(particle)",
    "Quenvarel.VGateEntity_cl_Cast(gate)", "Quenvarel.VDestructionComponent_Cast(comp)", "V.x", "'GetKey'", "'__index'",
    "'Friction'", "'SmashDirection'", "'12abc'", "G", "T", "D", "SM", "OPT", "DC", "CM", "DE", "DP", "Quenvarel.BS_TRAIN_LOOP",
    "Quenvarel.eScreenBlurAnimationType_AniLoop", "DC.SmashDirection", "M:GetHP()", "P:GetParticleHandle()",
    "Quenvarel.LogicTimer_Cast(nil)", "actor", "A", "CA", "Quenvarel.VCinematicActor_cl_Cast(actor)", "'B_Run'",
    "F1", "F2", "F3", "FVQ", "PX", "Quenvarel", "newproxy(true)",
};
const char* const kObjects[] = {"V", "M", "B", "C", "K", "mover", "particle", "gate", "plain", "comp", "MV", "P", "G", "T", "D",
                                "GT", "SM", "OPT", "DC", "CM", "DE", "DP", "Quenvarel.CMover_Cast(mover)",
                                "Quenvarel.GameParticle_cl_Cast(particle)", "Quenvarel.VGateEntity_cl_Cast(gate)",
                                "Quenvarel.GetSystemOption()", "Quenvarel.GetPlugInManager()", "Quenvarel.V_RGBA_GREEN",
                                "DC.SmashDirection", "B.m_vMin", "io.stdout", "light", "nil", "actor", "A", "CA",
                                "Quenvarel.VCinematicActor_cl_Cast(actor)", "F1", "F2", "FVQ", "PX"};
// Calls that would tear the shared entities down in the middle of an input.
bool Skipped(const std::string& name) { return name == "InitFunction" || name == "DeInitFunction"; }

lua_State* g_L = nullptr;
std::vector<std::string> g_Methods;    // every method name of every class
std::vector<std::string> g_Functions;  // the module's functions and constructors
int g_MetaCount = 0;                    // the functions of the metatables, in the global MTF

void CollectNames(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "SWIG");
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    lua_getfield(L, -1, ".fn");
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      lua_pop(L, 1);
      std::string name = lua_tostring(L, -1);
      if (!Skipped(name)) g_Methods.push_back(name);
    }
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  lua_getglobal(L, "Quenvarel");
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_isfunction(L, -1)) g_Functions.push_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

int FuzzFrame(lua_State*) {
  Vision::RunFrame(0.02f);
  return 0;
}

using foreign::Imitate;
using foreign::Marked;

// MTF: every function-valued "__" entry of the module's metatable, of the engine
// module's and of every class metatable, in a fixed order.
void CollectMetatableFunctions(lua_State* L) {
  luaL_dostring(L,
                "MTF = {} "
                "local function add(mt) local names = {} "
                "  for k, f in pairs(mt) do if type(k) == 'string' and k:sub(1, 2) == '__' and type(f) == 'function' then "
                "    names[#names + 1] = k end end "
                "  table.sort(names) for _, k in ipairs(names) do MTF[#MTF + 1] = mt[k] end end "
                "add(getmetatable(Quenvarel)) add(getmetatable(Vision)) "
                "local classes = {} for name in pairs(debug.getregistry().SWIG) do classes[#classes + 1] = name end "
                "table.sort(classes) for _, name in ipairs(classes) do add(debug.getregistry().SWIG[name]) end");
  lua_getglobal(L, "MTF");
  g_MetaCount = (int)lua_objlen(L, -1);
  lua_pop(L, 1);
}

void Setup() {
  Vision::Init();
  QuenvarelScriptManager::GlobalManager().InitScriptCallback();
  VScriptResourceManager::GlobalManager().InitScripting();
  g_L = VScriptResourceManager::GlobalManager().GetMasterState();
  lua_register(g_L, "FuzzFrame", FuzzFrame);
  lua_register(g_L, "Imitate", Imitate);
  lua_register(g_L, "Marked", Marked);
  CollectNames(g_L);
  CollectMetatableFunctions(g_L);
}

std::string Pick(Input& in, const char* const* list, size_t n) { return list[in.Byte() % n]; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  lua_State* L = g_L;
  // Fresh objects of every kind for this input: entities of the game, and components
  // on the character that only their owner holds (a script may release them).
  VisBaseEntity_cl* mover = Vision::Game.CreateEntity("CMover", hkvVec3(1, 2, 3));
  VisBaseEntity_cl* particle = Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3());
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VGateEntity_cl", hkvVec3());
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl* actor = Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3(4, 5, 6));
  // A frame of the input may dispose of them: held weakly to be removed at the end.
  const VWeakRef<VisBaseEntity_cl> alive[] = {mover, particle, gate, plain, actor};
  const char* const componentClasses[] = {"VDestructionComponent", "VChangeMaterialController", "VDirectingOfEntityComponent",
                                          "VDirectingOfPrefabComponent"};
  const char* const componentNames[] = {"comp", "cm", "de", "dp"};
  VTypedObject* components[4] = {};
  for (int i = 0; i < 4; ++i) {
    IVObjectComponentPtr c = static_cast<IVObjectComponent*>(VType::CreateObjectByName(componentClasses[i]));
    if (c && mover && mover->AddComponent(c)) components[i] = c.GetPtr();
  }
  for (auto [name, object] : {std::pair<const char*, VTypedObject*>{"mover", mover}, {"particle", particle}, {"gate", gate},
                              {"plain", plain}, {"actor", actor}}) {
    VScriptResourceManager::PushEngineHandle(L, object);
    lua_setglobal(L, name);
  }
  for (int i = 0; i < 4; ++i) {
    VScriptResourceManager::PushEngineHandle(L, components[i]);
    lua_setglobal(L, componentNames[i]);
  }
  lua_pushcfunction(L, foreign::Light);
  lua_call(L, 0, 1);
  lua_setglobal(L, "light");

  Input in{data, size};
  std::string chunk =
      "V = Quenvarel.hkvVec3(1, 2, 3) M = Quenvarel.hkvMat3() B = Quenvarel.hkvAlignedBBox(V, V) C = Quenvarel.VColorRef(1, 2, 3) "
      "K = Quenvarel.VBitmask(16) MV = Quenvarel.CMover_Cast(mover) P = Quenvarel.GameParticle_cl_Cast(particle) "
      "G = Quenvarel.CGameObject() T = Quenvarel.LogicTimer() D = Quenvarel.VGateEntity_cl() GT = Quenvarel.VGateEntity_cl_Cast(gate) "
      "SM = Quenvarel.GetPlugInManager() OPT = Quenvarel.GetSystemOption() DC = Quenvarel.VDestructionComponent_Cast(comp) "
      "CM = Quenvarel.VChangeMaterialController_Cast(cm) DE = Quenvarel.VDirectingOfEntityComponent_Cast(de) "
      "DP = Quenvarel.VDirectingOfPrefabComponent_Cast(dp) A = Quenvarel.VCinematicActor_cl_Cast(actor) "
      "CA = Quenvarel.VCinematicActor_cl() F1 = Imitate(G) F2 = Imitate(MV) F3 = Imitate(V) FVQ = Marked() PX = newproxy(true)\n";
  for (int n = 0; n < 48 && !in.Done(); ++n) {
    const uint8_t op = in.Byte() % 10;
    const std::string obj = Pick(in, kObjects, std::size(kObjects));
    std::string args;
    const int count = in.Byte() % 6;
    for (int i = 0; i < count; ++i) args += (i ? ", " : "") + Pick(in, kValues, std::size(kValues));
    switch (op) {
      case 0:
      case 1: {  // a method through the object
        const std::string& m = g_Methods[in.Byte() % g_Methods.size()];
        chunk += "pcall(function() local o = " + obj + " return o." + m + "(o" + (args.empty() ? "" : ", " + args) + ") end)\n";
        break;
      }
      case 2: {  // a module function or constructor
        const std::string& f = g_Functions[in.Byte() % g_Functions.size()];
        if (f == "CreateGameParticle") chunk += "pcall(function() local p = Quenvarel.CreateGameParticle(" + args + ") if p then p:Remove() end end)\n";
        else chunk += "pcall(Quenvarel." + f + (args.empty() ? "" : ", " + args) + ")\n";
        break;
      }
      case 3:  // a store and a read of a key
        chunk += "pcall(function() local o = " + obj + " o[" + Pick(in, kValues, std::size(kValues)) + "] = " +
                 Pick(in, kValues, std::size(kValues)) + " return o[" + Pick(in, kValues, std::size(kValues)) + "] end)\n";
        break;
      case 4:  // operators
        chunk += "pcall(function() return tostring(" + obj + "), " + obj + " .. 'x', 'x' .. " + obj + ", " + obj + " == " +
                 Pick(in, kObjects, std::size(kObjects)) + ", -" + obj + ", #" + obj + " end)\n";
        break;
      case 5:  // arithmetic between handles and values
        chunk += "pcall(function() return " + obj + " + " + Pick(in, kValues, std::size(kValues)) + ", " + obj + " * " +
                 Pick(in, kValues, std::size(kValues)) + " end)\n";
        break;
      case 6:  // the module's variables
        chunk += "pcall(function() Quenvarel." + std::string(in.Byte() & 1 ? "V_RGBA_WHITE" : "GameParticle_cl_ms_bPreloadResource") +
                 " = " + Pick(in, kValues, std::size(kValues)) + " end)\n";
        break;
      case 7:
        chunk += "pcall(swig_type, " + obj + ") pcall(swig_equals, " + obj + ", " + Pick(in, kValues, std::size(kValues)) +
                 ") collectgarbage('step')\n";
        break;
      case 8:  // a frame: what was removed or released is disposed of
        chunk += "FuzzFrame()\n";
        break;
      case 9:  // a metatable's function called directly
        if (g_MetaCount > 0)
          chunk += "pcall(MTF[" + std::to_string(in.Byte() % g_MetaCount + 1) + "]" + (args.empty() ? "" : ", " + args) + ")\n";
        break;
    }
  }
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) lua_pcall(L, 0, 0, 0);
  lua_settop(L, 0);
  // Nothing of this input outlives it: handles go, the entities are disposed.
  luaL_dostring(L,
                "V, M, B, C, K, mover, particle, gate, plain, actor, comp, cm, de, dp, light, MV, P, G, T, D, GT, SM, OPT, DC, CM, DE, DP, A, "
                "CA, F1, F2, F3, FVQ, PX = nil "
                "collectgarbage() collectgarbage()");
  lua_settop(L, 0);
  for (const VWeakRef<VisBaseEntity_cl>& e : alive)
    if (VisBaseEntity_cl* entity = e.Get()) entity->Remove();
  Vision::RunFrame(0.0f);
  *QuenvarelLua::GetModuleColor("V_RGBA_WHITE") = VColorRef(255, 255, 255, 255);
  *QuenvarelLua::GetModuleColor("V_RGBA_RED") = VColorRef(255, 0, 0, 255);
  *QuenvarelLua::GetModuleColor("V_RGBA_GREEN") = VColorRef(0, 255, 0, 255);
  return 0;
}
