// Fuzzes the Lua module: each input is decoded into a generated Lua chunk of up to
// 256 protected calls of the module's functions and of the methods, attributes and
// operators of its classes on handles of every bound class (game objects,
// characters, particles, timers, cinematic actors, doors, the four components, the scene manager, the
// options and the engine's classes), with arguments drawn from hostile values (NaN,
// infinities, huge numbers, long texts, foreign userdata, light userdata, nil,
// handles of other classes, userdata whose bytes and metatable imitate a handle),
// direct calls of every function of the module's metatable and of every class
// metatable (__index, __newindex, __gc, __tostring, __concat, __eq and the operators)
// with any value at any argument, stores of keys and fields on handles, and frames
// run in between, so that objects a call removed or released are disposed while their
// handles live on. Each frame also purges every resource manager, as a host may: handles on
// resources (the plain entity's mesh, a mesh and a texture only their managers keep, a surface
// of the mesh, all handed to methods such as SetMesh) hold them across it. The script also writes finalizers of its own (newproxy(true) with a
// __gc in Lua) and primes the collector (step multiplier 1, the collection stepped to its
// finalizers, a debt) so that they run at the allocation checks inside the calls and
// natives that follow: they collect handles by hand, raise, call methods, store handles
// in globals, and bring a plain handle back to life after its keeper. Every input runs
// in a fresh set of entities; its handles are collected after it.
//
// One input in two runs in a Lua state of its own that is closed after it, with the hostile
// finalizers still armed and a few more made for the close from the input's last bytes: each
// makes a handle, collects one by hand, drops one and collects, brings one back to life,
// raises, or nests collections to Lua's limit of C calls, placed before the run-time's closer,
// queued after it by a collection, or behind a chain that makes Lua skip it. Half of those
// states are closed as the engine's script manager closes its own (the closer first, then
// lua_close), half as a Lua of its own does (the modules opened through their luaopen_ entries,
// the closer left to Lua as one of its finalizers, and the state's end is hooked); both between
// two collection cycles (VLua::CloseLuaState), since a finalizer may collect as the state closes.
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/Script/ForeignUserdata.h"
#include "Base/VResourceSystem.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/QuenvarelScriptManager.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Scripting/VLuaRuntime.h"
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
    "F1", "F2", "F3", "FVQ", "PX", "Quenvarel", "newproxy(true)", "SAVED[1]", "SAVED[#SAVED]", "REVIVED",
    "'VDestructionComponent'", "'VDirectingOfEntityComponent'", "string.rep('k', 9000)", "12345",
    "MESH", "LOOSE", "TEX", "SURF", "plain:GetMesh()", "'FuzzA.model'",
};
const char* const kObjects[] = {"V", "M", "B", "C", "K", "mover", "particle", "gate", "plain", "comp", "MV", "P", "G", "T", "D",
                                "GT", "SM", "OPT", "DC", "CM", "DE", "DP", "Quenvarel.CMover_Cast(mover)",
                                "Quenvarel.GameParticle_cl_Cast(particle)", "Quenvarel.VGateEntity_cl_Cast(gate)",
                                "Quenvarel.GetSystemOption()", "Quenvarel.GetPlugInManager()", "Quenvarel.V_RGBA_GREEN",
                                "DC.SmashDirection", "B.m_vMin", "io.stdout", "light", "nil", "actor", "A", "CA",
                                "Quenvarel.VCinematicActor_cl_Cast(actor)", "F1", "F2", "FVQ", "PX", "SAVED[1]",
                                "SAVED[#SAVED]", "REVIVED", "MESH", "LOOSE", "plain:GetMesh()"};
// What a finalizer may collect by hand: the handles of the input (a member expression
// makes a new member handle each time).
const char* const kVictims[] = {"V", "M", "B", "C", "K", "T", "G", "D", "CA", "MV", "P", "GT", "A", "DC", "CM", "DE", "DP",
                                "mover", "gate", "particle", "actor", "plain", "comp", "B.m_vMin", "DC.SmashDirection",
                                "SAVED[1]", "SAVED[#SAVED]", "REVIVED", "MESH", "LOOSE", "TEX", "SURF"};
// Resource handles, and the entities they are handed to.
const char* const kResources[] = {"MESH", "LOOSE", "TEX", "SURF", "plain:GetMesh()", "SAVED[#SAVED]", "REVIVED", "nil"};
const char* const kEntities[] = {"plain", "mover", "gate", "actor", "particle", "MV", "GT", "A", "D", "CA", "P"};
// Objects with components, and the components' classes, for plain handles brought back.
const char* const kOwners[] = {"mover", "MV", "gate", "GT", "plain", "actor", "A", "D", "CA"};
const char* const kComponentClasses[] = {"VDestructionComponent", "VChangeMaterialController", "VDirectingOfEntityComponent",
                                         "VDirectingOfPrefabComponent", "IVObjectComponent"};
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

// Every resource manager's purge, and the texture manager's, as a host may run it between
// frames or from any call out.
void PurgeResources() {
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i)
    if (VResourceManager* m = VResourceSystem::GetManager(i)) m->PurgeUnusedResources();
  VisTextureManager_cl::GetInstance().PurgeUnused();
}

int FuzzFrame(lua_State*) {
  Vision::RunFrame(0.02f);
  PurgeResources();
  return 0;
}

// A host's reader of a resource handle: the mesh's file, the texture's size or the surface's name
// (nil for anything else, and for a null handle).
int FuzzRead(lua_State* L) {
  void* p = nullptr;
  if (VLua::ConvertPtr(L, 1, &p, VLuaVision::Types[VLuaVision::T_VDynamicMesh]) == 0 && p) {
    lua_pushstring(L, static_cast<VDynamicMesh*>(p)->GetFilename());
  } else if (VLua::ConvertPtr(L, 1, &p, VLuaVision::Types[VLuaVision::T_VTextureObject]) == 0 && p) {
    lua_pushnumber(L, static_cast<VTextureObject*>(p)->GetTextureWidth() + static_cast<VTextureObject*>(p)->GetPixels().size());
  } else if (VLua::ConvertPtr(L, 1, &p, VLuaVision::Types[VLuaVision::T_VisSurface_cl]) == 0 && p) {
    lua_pushstring(L, static_cast<VisSurface_cl*>(p)->GetName());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// A model of the fuzzer's own that the mesh manager alone keeps (found there when an earlier
// input's purge left it).
VDynamicMesh* FuzzMesh(const char* name) {
  VMeshManager& meshes = VMeshManager::GlobalManager();
  if (VDynamicMesh* found = meshes.FindDynamicMesh(name)) return found;
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh(name);
  if (!mesh->LoadFromText("<model><surface name='S'/><geometry vertices='3' triangles='1'/></model>") ||
      !meshes.AddResource(mesh))
    return nullptr;
  return mesh;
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

// The script's own finalizers: FuzzArm makes `count` proxies whose __gc calls HOSTILE,
// steps the collection (multiplier 1) until it reaches their finalizers (one more proxy,
// the newest, tells), and leaves the collector in debt: from then on every allocation
// check runs one finalizer. HOSTILE is cleared after each input, so proxies left over
// (stashed in a table) do nothing later.
const char* const kFinalizerPrelude = R"(
function FuzzFinalize() local h = HOSTILE if h then h() end end
function FuzzArm(action, count)
  HOSTILE = nil
  collectgarbage('stop')
  for i = 1, count do getmetatable(newproxy(true)).__gc = FuzzFinalize end
  local reached = false
  getmetatable(newproxy(true)).__gc = function() reached = true end
  collectgarbage('setstepmul', 1)
  collectgarbage('restart')
  for i = 1, 4000 do
    if reached then break end
    collectgarbage('step', 16)
  end
  local s = string.rep('x', 2 ^ 17)
  FUZZ_DEBT = s .. s
  HOSTILE = action
end
)";

// What an input's own state needs besides the modules.
void PrepareState(lua_State* L) {
  lua_register(L, "FuzzFrame", FuzzFrame);
  lua_register(L, "FuzzRead", FuzzRead);
  lua_register(L, "Imitate", Imitate);
  lua_register(L, "Marked", Marked);
  CollectMetatableFunctions(L);
  luaL_dostring(L, kFinalizerPrelude);
}

void Setup() {
  Vision::Init();
  QuenvarelScriptManager::GlobalManager().InitScriptCallback();
  VScriptResourceManager::GlobalManager().InitScripting();
  g_L = VScriptResourceManager::GlobalManager().GetMasterState();
  CollectNames(g_L);
  PrepareState(g_L);
}

std::string Pick(Input& in, const char* const* list, size_t n) { return list[in.Byte() % n]; }

// How an input's state ends: the engine's own state kept, or a state of the input's own closed.
enum class Closing { Kept, CloserFirst, Hooked };

int OpenThroughEntries(lua_State* L) {
  lua_settop(L, 0);
  luaopen_Vision(L);
  luaopen_Quenvarel(L);
  return 0;
}
// A state of the input's own, with both modules (the engine's first).
lua_State* OpenInputState(Closing how) {
  lua_State* L = luaL_newstate();
  if (!L) return nullptr;
  luaL_openlibs(L);
  if (how == Closing::Hooked) {
    if (lua_cpcall(L, OpenThroughEntries, nullptr)) lua_pop(L, 1);
  } else {
    VLuaVision::OpenModule(L);
    QuenvarelLua::OpenModule(L);
  }
  lua_settop(L, 0);
  PrepareState(L);
  lua_settop(L, 0);
  return L;
}

// Finalizers made for the state's close: the act, and its place against the closer.
std::string CloseActs(Input& in) {
  std::string code = "CLOSERS = {}\n";
  bool skipper = false;
  for (int i = 0; i < 3; ++i) {
    const uint8_t b = in.Byte();
    const std::string victim = Pick(in, kVictims, std::size(kVictims));
    std::string act;
    switch (b % 6) {
      case 0:  // makes handles and keeps them
        act = "SAVED[#SAVED + 1] = Quenvarel.LogicTimer() SAVED[#SAVED + 1] = Quenvarel.VGateEntity_cl() "
              "SAVED[#SAVED + 1] = " + victim;
        break;
      case 1:  // collects one by hand, then runs a collection
        act = "pcall(function() local o = " + victim + " getmetatable(o).__gc(o) end) "
              "(function() local d = Quenvarel.VGateEntity_cl() getmetatable(d).__gc(d:AddComponentOfType('VDestructionComponent')) end)() "
              "collectgarbage('collect')";
        break;
      case 2:  // drops some and runs a collection
        act = "(function() local d = Quenvarel.VGateEntity_cl() local c = d:AddComponentOfType('VDestructionComponent') "
              "local t = Quenvarel.LogicTimer() local v = " + victim + " end)() collectgarbage('collect')";
        break;
      case 3:  // brings one back to life, then uses it
        act = "(function() local h = " + victim + " local p = newproxy(true) getmetatable(p).__gc = function() REVIVED = h end end)() "
              "collectgarbage('collect') pcall(tostring, REVIVED) pcall(swig_type, REVIVED)";
        break;
      case 4:  // raises (out of the finalizer)
        act = "SAVED[#SAVED + 1] = " + victim + " error('from a finalizer of the close')";
        break;
      default:  // nests collections to Lua's limit of C calls
        act = "(function() FuzzChain(120, function() end) end)() pcall(collectgarbage, 'collect')";
        break;
    }
    if (b % 6 != 4) act = "pcall(function() " + act + " end)";
    switch ((b / 6) % 3) {
      case 0:  // pending when the state begins to close, before the closer
        code += "do local p = newproxy(true) getmetatable(p).__gc = function() " + act + " end CLOSERS[#CLOSERS + 1] = p end\n";
        break;
      case 1:  // queued after the closer by a collection
        code += "do local p = newproxy(true) getmetatable(p).__gc = function() "
                "(function() local q = newproxy(true) getmetatable(q).__gc = function() " + act + " end end)() "
                "collectgarbage('collect') end CLOSERS[#CLOSERS + 1] = p end\n";
        break;
      default:  // behind a chain that makes Lua skip the closer (one chain for the input)
        code += "SKIPPED[#SKIPPED + 1] = function() " + act + " end\n";
        skipper = true;
        break;
    }
  }
  if (skipper)
    code += "CLOSERS[#CLOSERS + 1] = FuzzChain(300, function() for _, f in ipairs(SKIPPED) do "
            "(function() local q = newproxy(true) getmetatable(q).__gc = f end)() pcall(collectgarbage, 'collect') end end)\n";
  return code;
}

// A chain of finalizers nested to Lua's limit of C calls: Lua skips every finalizer it pops at
// that depth; `after` runs in the outermost at the end.
const char* const kChainPrelude = R"(
SKIPPED = {}
function FuzzChain(links, after)
  local proxies, depth, drained = {}, 0, false
  for i = 1, links do
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      depth = depth + 1
      for _ = 1, 400 do
        if drained then break end
        if depth == 1 then pcall(pcall, collectgarbage, 'collect') else pcall(collectgarbage, 'collect') end
      end
      drained = true
      depth = depth - 1
      if depth == 0 and after then local f = after after = nil f() end
    end
    proxies[i] = p
  end
  return proxies
end
)";


// What a finalizer does (the action HOSTILE runs).
std::string Hostile(Input& in) {
  const std::string victim = Pick(in, kVictims, std::size(kVictims));
  switch (in.Byte() % 6) {
    case 0:  // collects a handle by hand
      return "pcall(function() local o = " + victim + " getmetatable(o).__gc(o) end)";
    case 1:  // raises into whatever allocation ran it
      return "error('from a finalizer')";
    case 2:  // stores a handle where later calls find it
      return "SAVED[#SAVED + 1] = " + victim;
    case 3: {  // calls a method (and allocates inside the finalizer)
      const std::string& m = g_Methods[in.Byte() % g_Methods.size()];
      return "pcall(function() local o = " + victim + " return o." + m + "(o, " + Pick(in, kValues, std::size(kValues)) + ") end)";
    }
    case 4:  // collects every handle the script made by hand
      return "for _, o in ipairs({V, M, B, C, K, T, G, D, CA}) do pcall(function() getmetatable(o).__gc(o) end) end";
    default:  // collects one by hand, then raises
      return "pcall(function() local o = " + victim + " getmetatable(o).__gc(o) end) error('after a collection')";
  }
}


struct InputGlobals {
  std::pair<const char*, VTypedObject*> m_Objects[9];
  // Resources a host hands over: a mesh and a texture only their managers keep, a surface of the
  // plain entity's mesh.
  struct Resource {
    const char* m_szName;
    void* m_pObject;
    VLuaVision::Type_e m_eType;
  } m_Resources[3];
};
int SetInputGlobals(lua_State* L) {
  const auto* globals = static_cast<const InputGlobals*>(lua_touserdata(L, 1));
  for (const auto& [name, object] : globals->m_Objects) {
    VScriptResourceManager::PushEngineHandle(L, object);
    lua_setglobal(L, name);
  }
  for (const InputGlobals::Resource& r : globals->m_Resources) {
    VLua::PushPointer(L, r.m_pObject, VLuaVision::Types[r.m_eType], 0);
    lua_setglobal(L, r.m_szName);
  }
  lua_pushcfunction(L, foreign::Light);
  lua_call(L, 0, 1);
  lua_setglobal(L, "light");
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  const Closing closing = size % 4 == 1 ? Closing::CloserFirst : size % 4 == 3 ? Closing::Hooked : Closing::Kept;
  lua_State* L = closing == Closing::Kept ? g_L : OpenInputState(closing);
  if (!L) return 0;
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
  // Resources that only the plain entity and the managers keep: every frame purges the managers.
  VDynamicMesh* mesh = FuzzMesh("FuzzA.model");
  if (plain) plain->SetMesh(mesh);
  VDynamicMesh* loose = FuzzMesh("FuzzB.model");
  VTextureObject* texture = VisTextureManager_cl::GetInstance().CreateEmpty2DTextureObject("FuzzTexture", 2, 2);
  VisSurface_cl* surface = mesh && mesh->GetSurfaceCount() > 0 ? mesh->GetSurface(0) : nullptr;
  // The globals are set inside a protected call: any allocation may run a finalizer.
  InputGlobals globals = {{{"mover", mover}, {"particle", particle}, {"gate", gate}, {"plain", plain}, {"actor", actor},
                           {componentNames[0], components[0]}, {componentNames[1], components[1]},
                           {componentNames[2], components[2]}, {componentNames[3], components[3]}},
                          {{"LOOSE", loose, VLuaVision::T_VDynamicMesh},
                           {"TEX", texture, VLuaVision::T_VTextureObject},
                           {"SURF", surface, VLuaVision::T_VisSurface_cl}}};
  if (lua_cpcall(L, SetInputGlobals, &globals)) lua_pop(L, 1);

  Input in{data, size};
  std::string chunk =
      "V = Quenvarel.hkvVec3(1, 2, 3) M = Quenvarel.hkvMat3() B = Quenvarel.hkvAlignedBBox(V, V) C = Quenvarel.VColorRef(1, 2, 3) "
      "K = Quenvarel.VBitmask(16) MV = Quenvarel.CMover_Cast(mover) P = Quenvarel.GameParticle_cl_Cast(particle) "
      "G = Quenvarel.CGameObject() T = Quenvarel.LogicTimer() D = Quenvarel.VGateEntity_cl() GT = Quenvarel.VGateEntity_cl_Cast(gate) "
      "SM = Quenvarel.GetPlugInManager() OPT = Quenvarel.GetSystemOption() DC = Quenvarel.VDestructionComponent_Cast(comp) "
      "CM = Quenvarel.VChangeMaterialController_Cast(cm) DE = Quenvarel.VDirectingOfEntityComponent_Cast(de) "
      "DP = Quenvarel.VDirectingOfPrefabComponent_Cast(dp) A = Quenvarel.VCinematicActor_cl_Cast(actor) "
      "CA = Quenvarel.VCinematicActor_cl() F1 = Imitate(G) F2 = Imitate(MV) F3 = Imitate(V) FVQ = Marked() PX = newproxy(true) "
      "MESH = plain and plain:GetMesh()\n";
  chunk += "SAVED = {} collectgarbage('setstepmul', 200)\n";
  for (int n = 0; n < 256 && !in.Done(); ++n) {
    const uint8_t op = in.Byte() % 13;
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
                 ") pcall(collectgarbage, 'step')\n";
        break;
      case 8:  // a frame: what was removed or released is disposed of
        chunk += "pcall(FuzzFrame)\n";
        break;
      case 9:  // a metatable's function called directly
        if (g_MetaCount > 0)
          chunk += "pcall(MTF[" + std::to_string(in.Byte() % g_MetaCount + 1) + "]" + (args.empty() ? "" : ", " + args) + ")\n";
        break;
      case 10: {  // finalizers of the script's own that run inside the calls that follow
        const int count = 8 + in.Byte();
        chunk += "pcall(FuzzArm, function() " + Hostile(in) + " end, " + std::to_string(count) + ")\n";
        break;
      }
      case 12:  // a resource handed to an entity, read back, read by the host, across a frame's purge
        chunk += "pcall(function() local e, r = " + Pick(in, kEntities, std::size(kEntities)) + ", " +
                 Pick(in, kResources, std::size(kResources)) + " FuzzRead(r) e:SetMesh(r) FuzzRead(e:GetMesh()) FuzzFrame() "
                 "FuzzRead(r) " + (in.Byte() & 1 ? "e:SetMesh(nil) FuzzFrame() FuzzRead(r) " : "") + "end)\n";
        break;
      case 11:  // a plain handle that a finalizer made before it brings back after its keeper
        chunk += "pcall(function() local saver = newproxy(true) local o = " + Pick(in, kOwners, std::size(kOwners)) +
                 " local h = o:GetComponentOfType('" + Pick(in, kComponentClasses, std::size(kComponentClasses)) +
                 "') getmetatable(saver).__gc = function() REVIVED = h end end)\n";
        break;
    }
  }
  if (closing != Closing::Kept) {
    // The close: its finalizers are made after the input's calls (the hostile ones stay armed).
    chunk += kChainPrelude;
    chunk += CloseActs(in);
  }
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) lua_pcall(L, 0, 0, 0);
  lua_settop(L, 0);
  // Nothing of this input outlives it: handles go (its own state closes), the entities are disposed.
  if (closing != Closing::Kept) {
    VLua::CloseLuaState(L, closing == Closing::CloserFirst ? VLUA_CLOSER_FIRST : VLUA_CLOSER_BY_LUA);
  } else {
    luaL_dostring(L,
                  "HOSTILE, FUZZ_DEBT, SAVED, REVIVED = nil "
                  "V, M, B, C, K, mover, particle, gate, plain, actor, comp, cm, de, dp, light, MV, P, G, T, D, GT, SM, OPT, DC, CM, DE, DP, A, "
                  "CA, F1, F2, F3, FVQ, PX, MESH, LOOSE, TEX, SURF = nil "
                  "collectgarbage('setstepmul', 200) collectgarbage('restart') collectgarbage() collectgarbage()");
    lua_settop(L, 0);
  }
  for (const VWeakRef<VisBaseEntity_cl>& e : alive)
    if (VisBaseEntity_cl* entity = e.Get()) entity->Remove();
  Vision::RunFrame(0.0f);
  // What the input's handles held on resources was given back: the purge takes them away.
  PurgeResources();
  *QuenvarelLua::GetModuleColor("V_RGBA_WHITE") = VColorRef(255, 255, 255, 255);
  *QuenvarelLua::GetModuleColor("V_RGBA_RED") = VColorRef(255, 0, 0, 255);
  *QuenvarelLua::GetModuleColor("V_RGBA_GREEN") = VColorRef(0, 255, 0, 255);
  return 0;
}
