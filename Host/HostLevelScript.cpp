#include "HostLevelScript.h"

#include <lua.hpp>

#include <string>

#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "HostTimeline.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/VScriptResourceManager.h"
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
  if (!L || !pPlayer || !VFileAccessManager::GetInstance().ReadAll(SCRIPT_FILE, code)) {
    HostTimeline::Event("level script: %s not run", SCRIPT_FILE);
    return false;
  }
  lua_register(L, "HostPrint", HostPrint);
  lua_register(L, "HostRotation", HostRotation);
  const int top = lua_gettop(L);
  bool ok = luaL_loadbuffer(L, code.data(), code.size(), "@scripts/Level.lua") == 0 && lua_pcall(L, 0, 0, 0) == 0;
  if (ok) {
    lua_getglobal(L, "OnPlayerEnter");
    // The objects as the engine hands them to scripts: their proxies, which the game
    // module's script manager gives their game classes (nil for what the level lacks).
    VisBaseEntity_cl* door = Vision::Game.SearchEntity(HostLevelScript::DOOR_KEY);
    VTypedObject* directing = door ? door->GetComponentOfType<VDirectingOfEntityComponent>() : nullptr;
    VisBaseEntity_cl* actor = Vision::Game.SearchEntity(HostLevelScript::ACTOR_KEY);
    const char* names[] = {"the player's", "the door's", "the door's directing component's", "the cinematic actor's"};
    VTypedObject* objects[] = {pPlayer, door, directing, actor};
    for (int i = 0; i < 4; ++i) {
      if (!objects[i]) {
        lua_pushnil(L);
        HostTimeline::Event("level script: %s proxy is nil (not in the level)", names[i]);
        continue;
      }
      const bool gameClass = scripts.CreateScriptProxy(objects[i], L);
      HostTimeline::Event("level script: %s proxy %s", names[i], gameClass ? "was made by the game module" : "is the engine's handle");
    }
    ok = lua_pcall(L, 4, 1, 0) == 0 && lua_toboolean(L, -1);
  }
  if (!ok && lua_isstring(L, -1)) HostTimeline::Event("level script: error %s", lua_tostring(L, -1));
  lua_settop(L, top);
  lua_pushnil(L);
  lua_setglobal(L, "OnPlayerEnter");
  lua_gc(L, LUA_GCCOLLECT, 0);
  return ok;
}
