// Scripts whose finalizers raise inside the engine's own calls into Lua, written as a
// hostile script would write them in plain Lua: newproxy(true) gives a userdata whose
// __gc is a Lua function. Prime() drops many of them with the collector stopped, steps it with a step
// multiplier of 1 until the first runs, then makes one large text so that the collector
// owes a debt: from then on every allocation check (a pushed text, a table, a userdata, a
// number read as text) runs exactly one finalizer. Arm(n) makes the n-th finalizer from
// then on raise (once), so a test arms right before the engine call it aims at and can
// reach each allocation check of the call in turn.
#pragma once

#include <lua.hpp>

#include <cstring>
#include <string>

struct RaisingFinalizers {
  static constexpr const char* MESSAGE = "a finalizer raised inside the engine's call";

  // Registers the script functions and runs the priming chunk with that many finalizers
  // (the large text alone runs about 1400 of them).
  // "" when primed, else the error.
  static std::string Prime(lua_State* L, int iFinalizers = 6000) {
    lua_register(L, "TestFinalizerShouldRaise", &ShouldRaise);
    lua_register(L, "TestArmFinalizer", &ArmFromScript);
    static const char* const kScript = R"(
      local n = ...
      local ran = 0
      local function raiser()
        ran = ran + 1
        if TestFinalizerShouldRaise() then error("a finalizer raised inside the engine's call", 0) end
      end
      collectgarbage("collect")
      collectgarbage("stop")
      for i = 1, n do getmetatable(newproxy(true)).__gc = raiser end
      collectgarbage("setstepmul", 1)
      collectgarbage("restart")
      while ran == 0 do collectgarbage("step", 0) end
      local debt = string.rep("x", 8 * 1024 * 1024)
      debt = nil
    )";
    s_iCountdown = 0;
    s_iRaised = 0;
    std::string error;
    if (luaL_loadbuffer(L, kScript, strlen(kScript), "=finalizers") != 0) {
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    lua_pushinteger(L, iFinalizers);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      error = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(not a text)";
      lua_pop(L, 1);
    }
    return error;
  }
  // The n-th finalizer to run from now raises.
  static void Arm(int iNth = 1) { s_iCountdown = iNth; }
  static void Disarm() { s_iCountdown = 0; }
  // How many finalizers raised since the last Prime.
  static int Raised() { return s_iRaised; }
  // Whether the armed finalizer has not run yet.
  static bool IsArmed() { return s_iCountdown > 0; }

 private:
  static int ShouldRaise(lua_State* L) {
    const bool raise = s_iCountdown > 0 && --s_iCountdown == 0;
    if (raise) ++s_iRaised;
    lua_pushboolean(L, raise);
    return 1;
  }
  static int ArmFromScript(lua_State*) {
    Arm();
    return 0;
  }
  static inline int s_iCountdown = 0;
  static inline int s_iRaised = 0;
};
