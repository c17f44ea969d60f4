#include "HostLevelScript.h"

#include <lua.hpp>

#include <string>

#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "HostTimeline.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const SCRIPT_FILE = "scripts\\Level.lua";

// HostPrint(text): one timeline line.
int HostPrint(lua_State* L) {
  HostTimeline::Event("level script: %s", luaL_checkstring(L, 1));
  return 0;
}

// HostRotation(): a rotation handle (no rotation) for the operations that take one;
// the modules make none themselves.
int HostRotation(lua_State* L) {
  const hkvQuat identity;
  VLua::PushPlainCopy(L, &identity, sizeof(identity), QuenvarelLua::Types[QuenvarelLua::T_hkvQuat]);
  return 1;
}
}  // namespace

bool HostLevelScript::Run(VisBaseEntity_cl* pPlayer) {
  VScriptResourceManager& scripts = VScriptResourceManager::GlobalManager();
  lua_State* L = scripts.GetMasterState();
  std::string code;
  const VWeakRef<VisBaseEntity_cl> player = pPlayer;
  if (!L || !pPlayer || !VFileAccessManager::GetInstance().ReadAll(SCRIPT_FILE, code)) {
    HostTimeline::Event("level script: %s not run", SCRIPT_FILE);
    return false;
  }
  // Everything the host does in the state runs protected: any allocation may run a
  // finalizer the script left, and that may raise. The script's own errors go on
  // the timeline; an error after it (in the clean-up) is an engine warning.
  const int top = lua_gettop(L);
  std::string error;
  bool ok = VLuaProtectedCall::Run(L, 0, "level script", [&](lua_State* S) {
              lua_register(S, "HostPrint", HostPrint);
              lua_register(S, "HostRotation", HostRotation);
              if (luaL_loadbuffer(S, code.data(), code.size(), "@scripts/Level.lua") != 0) lua_error(S);
              lua_call(S, 0, 0);
              return 0;
            }, &error) >= 0;
  if (ok) {
    ok = VLuaProtectedCall::Run(L, 0, "level script", [&](lua_State* S) {
           lua_getglobal(S, "OnPlayerEnter");
           // The objects as the engine hands them to scripts: their proxies, which the game
           // module's script manager gives their game classes (nil for what the level lacks).
           // Each is held weakly and asked for again before its proxy is made: making a proxy
           // may run a finalizer the script's chunk left, and that may take another away.
           VisBaseEntity_cl* door = Vision::Game.SearchEntity(HostLevelScript::DOOR_KEY);
           const VWeakRef<VisTypedEngineObject_cl> objects[] = {
               player, door, door ? door->GetComponentOfType<VDirectingOfEntityComponent>() : nullptr,
               Vision::Game.SearchEntity(HostLevelScript::ACTOR_KEY)};
           const char* names[] = {"the player's", "the door's", "the door's directing component's", "the cinematic actor's"};
           for (int i = 0; i < 4; ++i) {
             VisTypedEngineObject_cl* object = objects[i].Get();
             if (auto* entity = vdynamic_cast<VisBaseEntity_cl>(object); entity && entity->IsDisposing()) object = nullptr;
             if (!object) {
               lua_pushnil(S);
               HostTimeline::Event("level script: %s proxy is nil (not in the level)", names[i]);
               continue;
             }
             // The engine pushes nil for an object that was taken away while its proxy was made.
             const bool gameClass = scripts.CreateScriptProxy(object, S);
             HostTimeline::Event("level script: %s proxy %s", names[i],
                                 gameClass            ? "was made by the game module"
                                 : lua_isnil(S, -1)   ? "is nil (taken away while it was made)"
                                                      : "is the engine's handle");
           }
           lua_call(S, 4, 1);
           return lua_toboolean(S, -1) ? 1 : 0;
         }, &error) > 0;
  }
  if (!error.empty()) HostTimeline::Event("level script: error %s", error.c_str());
  VLuaProtectedCall::Run(L, 0, "level script: OnPlayerEnter was not cleared", [](lua_State* S) {
    lua_pushnil(S);
    lua_setglobal(S, "OnPlayerEnter");
    return 0;
  });
  // What the script dropped goes now, its finalizers with it.
  VLuaProtectedCall::Run(L, 0, "level script: the collection after the script", [](lua_State* S) {
    lua_gc(S, LUA_GCCOLLECT, 0);
    return 0;
  });
  lua_settop(L, top);
  return ok;
}
