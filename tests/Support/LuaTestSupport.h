// Running Lua text in the tests: a state with the standard libraries, chunks run
// protected, answers read back as text.
#pragma once

#include <lua.hpp>

#include <string>

#include "Vision/Scripting/VLuaRuntime.h"

struct LuaStateForTest {
  lua_State* L = luaL_newstate();
  LuaStateForTest() { luaL_openlibs(L); }
  // Closed as a host closes its own states: the closer first, between two collection cycles.
  ~LuaStateForTest() { VLua::CloseLuaState(L); }
  LuaStateForTest(const LuaStateForTest&) = delete;
  LuaStateForTest& operator=(const LuaStateForTest&) = delete;
  operator lua_State*() const { return L; }

  // Runs a chunk: "" when it ran, else the error value as text.
  std::string Run(const std::string& code) const {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
    std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : std::string("(") + luaL_typename(L, -1) + ")";
    lua_pop(L, 1);
    return error.empty() ? "(empty error)" : error;
  }
  // The value of an expression through tostring, or "error: <message>".
  std::string Eval(const std::string& expr) const {
    std::string e = Run("__answer = tostring(" + expr + ")");
    if (!e.empty()) return "error: " + e;
    lua_getglobal(L, "__answer");
    std::string r = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return r;
  }
};
