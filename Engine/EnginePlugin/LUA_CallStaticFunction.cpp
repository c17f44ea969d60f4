#include "EnginePlugin/LUA_CallStaticFunction.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptObjectHold.h"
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
  if (nargs > (size_t)LUAI_MAXCSTACK) {
    Vision::Error.Warning("LUA_CallStaticFunction: Lua stack overflow");
    return -1;
  }
  // Every argument is taken before the first Lua allocation, and each engine object is
  // held until the call is over: the look-up, each push and the call may run a script's
  // finalizer (or the function itself) that takes an object away before it is pushed.
  // One that is no longer there by its push goes to the function as nil.
  struct Argument {
    VScriptObjectHold m_Object;
    lua_Integer m_iValue = 0;
    double m_fValue = 0.0;
    const char* m_szText = nullptr;
  };
  std::vector<Argument> arguments(nargs);
  va_list args;
  va_start(args, szSignature);
  for (size_t i = 0; i < nargs; ++i) {
    Argument& a = arguments[i];
    switch (sig[i]) {
      case 'E':
        a.m_Object = VScriptObjectHold(va_arg(args, VTypedObject*));
        break;
      case 'i':
      case 'b':
        a.m_iValue = va_arg(args, int);
        break;
      case 'f':
        a.m_fValue = va_arg(args, double);
        break;
      case 's':
        a.m_szText = va_arg(args, const char*);
        break;
    }
  }
  va_end(args);
  // The look-up, the pushes and the call run protected, in a frame of their own: an
  // error anywhere is a warning, and nothing is left on the stack.
  bool found = false, overflow = false;
  const std::string what = std::string("LUA_CallStaticFunction: ") + szModule + "." + szClassName + "_" + szFunction + " failed";
  const int n = VLuaProtectedCall::Run(L, 0, what.c_str(), [&](lua_State* S) {
    if (!lua_checkstack(S, (int)nargs + 4)) {
      overflow = true;
      return 0;
    }
    if (!PushStaticFunction(S, szModule, szClassName, szFunction)) return 0;
    found = true;
    for (size_t i = 0; i < nargs; ++i) {
      const Argument& a = arguments[i];
      switch (sig[i]) {
        case 'E':
          if (a.m_Object.IsAvailable()) VLuaVision::PushEngineObject(S, a.m_Object.GetObject());
          else lua_pushnil(S);
          break;
        case 'i':
          lua_pushinteger(S, a.m_iValue);
          break;
        case 'f':
          lua_pushnumber(S, a.m_fValue);
          break;
        case 'b':
          lua_pushboolean(S, (int)a.m_iValue);
          break;
        case 's':
          if (a.m_szText) lua_pushstring(S, a.m_szText);
          else lua_pushnil(S);
          break;
      }
    }
    lua_call(S, (int)nargs, nresults);
    return nresults;
  });
  if (overflow) {
    Vision::Error.Warning("LUA_CallStaticFunction: Lua stack overflow");
    return -1;
  }
  if (n < 0) return -1;
  return found ? n : 0;
}
