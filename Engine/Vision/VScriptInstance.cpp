#include "Vision/VScriptInstance.h"

#include <lua.hpp>

#include <cstdarg>
#include <cstring>

#include "Vision/Vision.h"

VScriptInstance::~VScriptInstance() {
  if (m_pState && m_iTableRef != LUA_NOREF) luaL_unref(m_pState, LUA_REGISTRYINDEX, m_iTableRef);
}

bool VScriptInstance::Load(lua_State* L, const char* szCode, const char* szChunkName) {
  if (!L || m_pState) return false;
  m_sName = szChunkName ? szChunkName : "script";
  const char* code = szCode ? szCode : "";
  if (luaL_loadbuffer(L, code, strlen(code), m_sName.AsChar()) != 0) {
    const char* msg = lua_tostring(L, -1);
    Vision::Error.Warning("Lua error in %s: %s", m_sName.AsChar(), msg ? msg : "(no message)");
    lua_pop(L, 1);
    return false;
  }
  // The instance's table, reading through to the globals.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  m_iTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  m_pState = L;
  lua_setfenv(L, -2);
  if (lua_pcall(L, 0, 0, 0) != 0) {
    const char* msg = lua_tostring(L, -1);
    Vision::Error.Warning("Lua error in %s: %s", m_sName.AsChar(), msg ? msg : "(no message)");
    lua_pop(L, 1);
    return false;
  }
  return true;
}

bool VScriptInstance::PushFunction(const char* szName) const {
  if (!m_pState || m_iTableRef == LUA_NOREF || !szName) return false;
  lua_rawgeti(m_pState, LUA_REGISTRYINDEX, m_iTableRef);
  lua_pushstring(m_pState, szName);
  lua_rawget(m_pState, -2);
  lua_remove(m_pState, -2);
  if (lua_isfunction(m_pState, -1)) return true;
  lua_pop(m_pState, 1);
  return false;
}

bool VScriptInstance::HasFunction(const char* szName) const {
  if (!PushFunction(szName)) return false;
  lua_pop(m_pState, 1);
  return true;
}

bool VScriptInstance::ExecuteFunctionArg(const char* szName, const char* szSignature, ...) {
  if (!PushFunction(szName)) return false;
  lua_State* L = m_pState;
  va_list args;
  va_start(args, szSignature);
  int count = 0;
  for (const char* s = szSignature ? szSignature : ""; *s; ++s, ++count) {
    switch (*s) {
      case 'i': lua_pushinteger(L, va_arg(args, int)); break;
      case 'b': lua_pushboolean(L, va_arg(args, int)); break;
      case 'f': lua_pushnumber(L, va_arg(args, double)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text) lua_pushstring(L, text);
        else lua_pushnil(L);
        break;
      }
      default:
        va_end(args);
        lua_pop(L, count + 1);
        Vision::Error.Warning("ExecuteFunctionArg: bad signature '%s'", szSignature);
        return false;
    }
  }
  va_end(args);
  if (lua_pcall(L, count, 0, 0) != 0) {
    const char* msg = lua_tostring(L, -1);
    Vision::Error.Warning("Lua error in %s, function %s: %s", m_sName.AsChar(), szName, msg ? msg : "(no message)");
    lua_pop(L, 1);
    return false;
  }
  return true;
}
