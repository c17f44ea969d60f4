#include "Vision/VScriptInstance.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstring>
#include <string>

#include "Base/VNoThrow.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/Vision.h"

VScriptInstance::~VScriptInstance() {
  if (!m_pState || m_iTableRef == LUA_NOREF) return;
  const int ref = m_iTableRef;
  // The protected call is a call out (a finalizer may run): an exception there cannot go on
  // from a destructor; it is reported (Base/VNoThrow.h).
  VNoThrow::Run("the destruction of a script instance", [this, ref] {
    VLuaProtectedCall::Run(m_pState, 0, "VScriptInstance: the script's table was not given back", [ref](lua_State* S) {
      luaL_unref(S, LUA_REGISTRYINDEX, ref);
      return 0;
    });
  });
}

bool VScriptInstance::Load(lua_State* L, const char* szCode, const char* szChunkName) {
  if (!L || m_pState) return false;
  m_sName = szChunkName ? szChunkName : "script";
  const char* code = szCode ? szCode : "";
  // Loading, the instance's table (reading through to the globals) and the run all
  // allocate or run script code: protected, an error is a warning.
  const std::string what = std::string("Lua error in ") + m_sName.AsChar();
  return VLuaProtectedCall::Run(L, 0, what.c_str(), [&](lua_State* S) {
           if (luaL_loadbuffer(S, code, strlen(code), m_sName.AsChar()) != 0) lua_error(S);
           lua_newtable(S);
           lua_newtable(S);
           lua_pushvalue(S, LUA_GLOBALSINDEX);
           lua_setfield(S, -2, "__index");
           lua_setmetatable(S, -2);
           lua_pushvalue(S, -1);
           m_iTableRef = luaL_ref(S, LUA_REGISTRYINDEX);
           m_pState = S;
           lua_setfenv(S, -2);
           lua_call(S, 0, 0);
           return 0;
         }) >= 0;
}

bool VScriptInstance::PushFunction(lua_State* L, const char* szName) const {
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_iTableRef);
  lua_pushstring(L, szName);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool VScriptInstance::HasFunction(const char* szName) const {
  if (!m_pState || m_iTableRef == LUA_NOREF || !szName) return false;
  bool found = false;
  const std::string what = std::string("Lua error in ") + m_sName.AsChar() + ", looking for function " + szName;
  VLuaProtectedCall::Run(m_pState, 0, what.c_str(), [&](lua_State* S) {
    found = PushFunction(S, szName);
    return 0;
  });
  return found;
}

bool VScriptInstance::ExecuteFunctionArg(const char* szName, const char* szSignature, ...) {
  if (!m_pState || m_iTableRef == LUA_NOREF || !szName) return false;
  const char* sig = szSignature ? szSignature : "";
  const bool badSignature = sig[strspn(sig, "ibfs")] != '\0';
  const int count = (int)strlen(sig);
  bool found = false;
  va_list args;
  va_start(args, szSignature);
  // The look-up, the pushes (each may run a script's finalizer) and the call run
  // protected: an error anywhere is a warning, and nothing is left on the stack.
  const std::string what = std::string("Lua error in ") + m_sName.AsChar() + ", function " + szName;
  const int n = VLuaProtectedCall::Run(m_pState, 0, what.c_str(), [&](lua_State* S) {
    if (!PushFunction(S, szName)) return 0;
    found = true;
    if (badSignature) return 0;
    if (!lua_checkstack(S, count)) luaL_error(S, "too many arguments (%d)", count);
    for (const char* s = sig; *s; ++s) {
      switch (*s) {
        case 'i': lua_pushinteger(S, va_arg(args, int)); break;
        case 'b': lua_pushboolean(S, va_arg(args, int)); break;
        case 'f': lua_pushnumber(S, va_arg(args, double)); break;
        case 's': {
          const char* text = va_arg(args, const char*);
          if (text) lua_pushstring(S, text);
          else lua_pushnil(S);
          break;
        }
      }
    }
    lua_call(S, count, 0);
    return 0;
  });
  va_end(args);
  if (n < 0 || !found) return false;
  if (badSignature) {
    Vision::Error.Warning("ExecuteFunctionArg: bad signature '%s'", szSignature);
    return false;
  }
  return true;
}
