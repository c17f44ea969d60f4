#include "EnginePlugin/LUA_CallStaticFunction.h"

#include <lua.hpp>

#include <cstdarg>
#include <string>

#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"

namespace {
// Pushes the function or nothing; true when a function is on top.
bool PushStaticFunction(lua_State* L, const char* module, const char* cls, const char* fn) {
  lua_getglobal(L, module);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  std::string flat = std::string(cls) + "_" + fn;
  lua_pushstring(L, flat.c_str());
  lua_rawget(L, -2);
  if (lua_isfunction(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 1);
  lua_pushstring(L, cls);
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, fn);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_remove(L, -2);
      lua_remove(L, -2);
      return true;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  return false;
}
}  // namespace

int LUA_CallStaticFunction(lua_State* L, const char* szModule, const char* szClassName, const char* szFunction,
                           const char* szSignature, ...) {
  if (!L || !szModule || !szClassName || !szFunction) return 0;
  const char* sig = szSignature ? szSignature : "";
  const char* arrow = strchr(sig, '>');
  size_t nargs = arrow ? (size_t)(arrow - sig) : strlen(sig);
  int nresults = arrow ? (int)strlen(arrow + 1) : 0;
  for (size_t i = 0; i < nargs; ++i)
    if (!strchr("Eifbs", sig[i])) {
      Vision::Error.Warning("LUA_CallStaticFunction: invalid signature '%s'", sig);
      return -1;
    }
  if (!lua_checkstack(L, (int)nargs + 4)) {
    Vision::Error.Warning("LUA_CallStaticFunction: Lua stack overflow");
    return -1;
  }
  int top = lua_gettop(L);
  if (!PushStaticFunction(L, szModule, szClassName, szFunction)) return 0;

  va_list args;
  va_start(args, szSignature);
  for (size_t i = 0; i < nargs; ++i) {
    switch (sig[i]) {
      case 'E':
        VScriptResourceManager::PushEngineHandle(L, va_arg(args, VTypedObject*));
        break;
      case 'i':
        lua_pushinteger(L, va_arg(args, int));
        break;
      case 'f':
        lua_pushnumber(L, va_arg(args, double));
        break;
      case 'b':
        lua_pushboolean(L, va_arg(args, int));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s) lua_pushstring(L, s);
        else lua_pushnil(L);
        break;
      }
    }
  }
  va_end(args);

  if (lua_pcall(L, (int)nargs, nresults, 0) != 0) {
    const char* msg = lua_tostring(L, -1);
    Vision::Error.Warning("LUA_CallStaticFunction: %s.%s_%s failed: %s", szModule, szClassName, szFunction,
                          msg ? msg : "(no message)");
    lua_settop(L, top);
    return -1;
  }
  return nresults;
}
