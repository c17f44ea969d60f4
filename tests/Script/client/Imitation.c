/* A small Lua library of the outside client's: userdata of a library other than the
 * module's, for the client script to hand to the module.
 *   imitation.copy(u)     a new userdata with the bytes and the metatable of u
 *   imitation.marked(n)   a userdata of n bytes (64 when left out) filled with "VQVQ..."
 *   imitation.light()     a light userdata
 * It takes the Lua functions from the program that loads it. */
#include <lauxlib.h>
#include <lua.h>
#include <string.h>

static int copy(lua_State* L) {
  size_t size;
  void* bytes;
  luaL_checktype(L, 1, LUA_TUSERDATA);
  size = lua_objlen(L, 1);
  bytes = lua_newuserdata(L, size);
  memcpy(bytes, lua_touserdata(L, 1), size);
  if (lua_getmetatable(L, 1)) lua_setmetatable(L, -2);
  return 1;
}

static int marked(lua_State* L) {
  size_t size = (size_t)luaL_optinteger(L, 1, 64), i;
  char* bytes = (char*)lua_newuserdata(L, size);
  for (i = 0; i < size; ++i) bytes[i] = (i % 2) ? 'Q' : 'V';
  return 1;
}

static int light(lua_State* L) {
  static int somewhere;
  lua_pushlightuserdata(L, &somewhere);
  return 1;
}

int luaopen_imitation(lua_State* L) {
  static const luaL_Reg functions[] = {{"copy", copy}, {"marked", marked}, {"light", light}, {NULL, NULL}};
  luaL_register(L, "imitation", functions);
  return 1;
}
