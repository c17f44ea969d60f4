// Values of another library that a script can hand the run-time: userdata that copy a
// handle's bytes and metatable, userdata full of the handles' mark, a light userdata.
// Shared by the run-time's tests and its fuzz target.
#pragma once

#include <lua.hpp>

#include <cstring>

namespace foreign {
// A userdata of another library with the bytes and the metatable of the handle given:
// an exact imitation of a handle the run-time did not make (nil for anything else).
inline int Imitate(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA) return 0;
  const size_t size = lua_objlen(L, 1);
  void* copy = lua_newuserdata(L, size);
  memcpy(copy, lua_touserdata(L, 1), size);
  if (lua_getmetatable(L, 1)) lua_setmetatable(L, -2);
  return 1;
}
// A userdata of another library of the given size (64 by default, 4096 at most), filled
// with "VQVQ...": the handles' mark everywhere.
inline int Marked(lua_State* L) {
  lua_Integer asked = luaL_optinteger(L, 1, 64);
  const size_t size = asked < 0 ? 0 : asked > 4096 ? 4096 : (size_t)asked;
  auto* bytes = static_cast<char*>(lua_newuserdata(L, size));
  for (size_t i = 0; i < size; ++i) bytes[i] = (i % 2) ? 'Q' : 'V';
  return 1;
}
inline int Light(lua_State* L) {
  static int somewhere;
  lua_pushlightuserdata(L, &somewhere);
  return 1;
}
}  // namespace foreign
