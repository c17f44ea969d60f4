#include "EnginePlugin/LUA_CallStaticFunction.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstring>
#include <string>

#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VLuaProtectedCall.h"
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
  const size_t nargs = arrow ? (size_t)(arrow - sig) : strlen(sig);
  const int nresults = arrow ? (int)strlen(arrow + 1) : 0;
  for (size_t i = 0; i < nargs; ++i)
    if (!strchr("Eifbs", sig[i])) {
      Vision::Error.Warning("LUA_CallStaticFunction: invalid signature '%s'", sig);
      return -1;
    }
  // The look-up, the pushes (each may run a script's finalizer) and the call run
  // protected, in a frame of their own: an error anywhere is a warning, and nothing
  // is left on the stack.
  va_list args;
  va_start(args, szSignature);
  bool found = false, overflow = false;
  const std::string what = std::string("LUA_CallStaticFunction: ") + szModule + "." + szClassName + "_" + szFunction + " failed";
  const int n = VLuaProtectedCall::Run(L, 0, what.c_str(), [&](lua_State* S) {
    if (nargs > (size_t)LUAI_MAXCSTACK || !lua_checkstack(S, (int)nargs + 4)) {
      overflow = true;
      return 0;
    }
    if (!PushStaticFunction(S, szModule, szClassName, szFunction)) return 0;
    found = true;
    for (size_t i = 0; i < nargs; ++i) {
      switch (sig[i]) {
        case 'E':
          VLuaVision::PushEngineObject(S, va_arg(args, VTypedObject*));
          break;
        case 'i':
          lua_pushinteger(S, va_arg(args, int));
          break;
        case 'f':
          lua_pushnumber(S, va_arg(args, double));
          break;
        case 'b':
          lua_pushboolean(S, va_arg(args, int));
          break;
        case 's': {
          const char* text = va_arg(args, const char*);
          if (text) lua_pushstring(S, text);
          else lua_pushnil(S);
          break;
        }
      }
    }
    lua_call(S, (int)nargs, nresults);
    return nresults;
  });
  va_end(args);
  if (overflow) {
    Vision::Error.Warning("LUA_CallStaticFunction: Lua stack overflow");
    return -1;
  }
  if (n < 0) return -1;
  return found ? n : 0;
}
