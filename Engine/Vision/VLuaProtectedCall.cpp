#include "Vision/VLuaProtectedCall.h"

#include <lua.hpp>

#include <charconv>
#include <cstdio>

#include "Base/VDispatch.h"
#include "Vision/Vision.h"

namespace {
// The registry key (its address) under which a state keeps the trampoline: a C
// function made once per state inside a lua_cpcall, since making it allocates.
const char g_TrampolineKey = 0;

struct Job {
  VLuaProtectedCall::Body m_pfnBody;
  void* m_pContext;
};

// The job Run is about to start. The trampoline runs only that one (once), so a
// script that reached the trampoline through the registry cannot make it run anything.
thread_local const Job* t_pStarting = nullptr;

// Argument 1: the job (a light userdata); the body's arguments follow.
int Trampoline(lua_State* L) {
  const Job* job = t_pStarting;
  if (!job || lua_touserdata(L, 1) != job) return luaL_error(L, "the engine's protected call cannot be called from a script");
  t_pStarting = nullptr;
  lua_remove(L, 1);
  return job->m_pfnBody(L, job->m_pContext);
}

int InstallTrampoline(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&g_TrampolineKey));
  lua_pushcfunction(L, Trampoline);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes the state's trampoline (reads that allocate nothing); false when it is
// missing or not the engine's and cannot be installed.
bool PushTrampoline(lua_State* L, std::string& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    lua_pushlightuserdata(L, const_cast<char*>(&g_TrampolineKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == Trampoline) return true;
    lua_pop(L, 1);
    if (attempt == 0 && lua_cpcall(L, InstallTrampoline, nullptr) != 0) {
      char buffer[64];
      error = VLuaProtectedCall::ErrorText(L, -1, buffer);
      lua_pop(L, 1);
      return false;
    }
  }
  error = "the protected call could not be set up";
  return false;
}

void Report(const char* szWhat, const char* szText, std::string* pError) {
  if (pError) *pError = szText;
  else Vision::Error.Warning("%s: %s", szWhat ? szWhat : "Lua", szText);
}
}  // namespace

namespace VLuaProtectedCall {
int Run(lua_State* L, int iArgs, const char* szWhat, Body pfnBody, void* pContext, std::string* pError) {
  if (!L || !pfnBody || iArgs < 0 || lua_gettop(L) < iArgs) {
    Report(szWhat, "no state, body or arguments to call with", pError);
    return -1;
  }
  // A script runs: a level change it asks for waits (VDispatch.h). Lua calls the engine's
  // and the module's functions from there, and its C frames cannot pass an exception on:
  // no callee under this call may throw.
  VDispatchScope call(VDispatchScope::NoThrow{});
  const int base = lua_gettop(L) - iArgs;
  std::string error;
  if (!lua_checkstack(L, 2)) error = "Lua stack overflow";
  else if (PushTrampoline(L, error)) {
    Job job{pfnBody, pContext};
    lua_pushlightuserdata(L, &job);
    // The trampoline and the job go below the arguments.
    lua_insert(L, base + 1);
    lua_insert(L, base + 1);
    t_pStarting = &job;
    const int status = lua_pcall(L, iArgs + 1, LUA_MULTRET, 0);
    t_pStarting = nullptr;
    if (status == 0) return lua_gettop(L) - base;
    char buffer[64];
    Report(szWhat, ErrorText(L, -1, buffer), pError);
    lua_settop(L, base);
    return -1;
  }
  lua_settop(L, base);
  Report(szWhat, error.c_str(), pError);
  return -1;
}

const char* ErrorText(lua_State* L, int iIndex, char (&buffer)[64]) {
  const int type = lua_type(L, iIndex);
  if (type == LUA_TSTRING) return lua_tostring(L, iIndex);  // a text converts nothing
  if (type == LUA_TNUMBER) {
    // As Lua writes a number ("%.14g"), whatever the locale.
    auto r = std::to_chars(buffer, buffer + sizeof(buffer) - 1, (double)lua_tonumber(L, iIndex), std::chars_format::general, 14);
    *r.ptr = '\0';
    return buffer;
  }
  snprintf(buffer, sizeof(buffer), "(error object is a %s value)", lua_typename(L, type));
  return buffer;
}
}  // namespace VLuaProtectedCall
