/* An outside client of the Lua module: a C program on the plain C build of Lua 5.1.
 * It runs the script given second with the library path given first and any further
 * arguments as its arguments; the script loads the library through package.loadlib.
 * Exit status 0 when it ran. */
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  lua_State* L;
  int failed, i;
  if (argc < 3) {
    fprintf(stderr, "usage: %s <libQuenvarel.so> <script.lua> [argument...]\n", argv[0]);
    return 2;
  }
  L = luaL_newstate();
  luaL_openlibs(L);
  failed = luaL_loadfile(L, argv[2]);
  if (!failed) {
    lua_pushstring(L, argv[1]);
    for (i = 3; i < argc; ++i) lua_pushstring(L, argv[i]);
    failed = lua_pcall(L, argc - 2, 0, 0);
  }
  if (failed) fprintf(stderr, "outside client: %s\n", lua_tostring(L, -1));
  lua_close(L);
  return failed ? 1 : 0;
}
