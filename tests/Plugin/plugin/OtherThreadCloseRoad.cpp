// The library closed by its host on another thread while the engine's thread lives
// (docs/lua-module.md, "Unloading the library"): a door a Lua handle owned, handed over to the
// engine's thread as its state was closed on another thread, stays allocated with its class gone.
// It is no longer a live object the engine reads: the engine's thread then takes a census, or
// loads and unloads the test plug-in (whose unload counts the live objects of its classes).
//
//   <libQuenvarel.so> <test plug-in> census|plug-in
// Prints what it did; exit status 0 when all of it ran.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include <lua.hpp>

#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <libQuenvarel.so> <test plug-in> census|plug-in\n", argv[0]);
    return 2;
  }
  Vision::Init();
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto open = handle ? reinterpret_cast<lua_CFunction>(dlsym(handle, "_ZN12QuenvarelLua10OpenModuleEP9lua_State")) : nullptr;
  lua_State* L = luaL_newstate();
  if (!open || !L) return 1;
  luaL_openlibs(L);
  if (lua_cpcall(L, open, nullptr) != 0 || luaL_dostring(L, "Owned = Quenvarel.VGateEntity_cl() Owned:SetKey('handed over')") != 0) {
    fprintf(stderr, "road: %s\n", lua_tostring(L, -1));
    return 1;
  }
  std::thread closer([L] { VLua::CloseLuaState(L); });
  closer.join();
  printf("road: handed over %d\n", VLua::GetHandedOverCount());
  // The library is unloaded on another thread while the engine's thread lives.
  std::thread unloader([handle] { dlclose(handle); });
  unloader.join();
  void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  printf("road: the library %s\n", still ? "stayed loaded" : "left the process");
  if (still) dlclose(still);
  fflush(stdout);
  if (strcmp(argv[3], "census") == 0) {
    const VisLibraryCensus_cl census = VisLibraryCensus_cl::Take(reinterpret_cast<const void*>(&Vision::Init));
    printf("road: the census took %d entities\n", census.m_iEntities);
  } else {
    if (!Vision::Plugins.LoadEnginePlugin(argv[2])) return 1;
    printf("road: the test plug-in unloads: %s\n", Vision::Plugins.UnloadEnginePlugin("TestPlugin") ? "yes" : "no");
  }
  Vision::DeInit();
  printf("road: the engine stopped\n");
  return 0;
}
