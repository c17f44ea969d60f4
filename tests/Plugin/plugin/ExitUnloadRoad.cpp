// The library unloaded as the process exits, by a host's code registered before the library was
// loaded: an exit handler (atexit) or a static object's destructor, built before the engine starts.
// The program starts the engine, loads the library with dlopen (its own handle) and uses it (the
// second argument), shuts the engine down and ends (returns from main); its unloader then closes
// its handle on the library, and opens the engine's own module into a new Lua state and runs a
// script there. Prints whether the library left the process, whether the engine's module answered,
// and what waits for the engine's thread; exit status 0 when it ran.
//
//   plug-in:      the engine loads and starts the plug-in too, and unloads it before the
//                 shut-down: the host's handle is the library's last reference.
//   module:       the host opens the library's module into a state of its own
//                 (QuenvarelLua::OpenModule), makes a timer its handle owns and reads the options,
//                 and closes the state on the engine's thread.
//   handed-over:  the same, the state closed on another thread: what the handle owned is handed
//                 over to the engine's thread.
//
// Once the exit reached the library's static objects, an unload asked for is not one: the
// library stays loaded until the process ends, with what its static objects keep
// (Base/VLibraryStatic.h). Built as qv_plugin_exit_unload_road_linked, the same program links the
// library, which the host's handle never unloads.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <lua.hpp>

#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/Vision.h"

namespace {
const char* g_szLibrary = nullptr;
void* g_pHandle = nullptr;

// The engine's own module, opened into a state of its own after the unload, with a script that
// makes one of its objects (a bound class of the engine's, converted through the shared records).
void OpenTheEnginesModule() {
  lua_State* L = luaL_newstate();
  if (!L) return;
  luaL_openlibs(L);
  const bool ran = lua_cpcall(L, VLuaVision::OpenModule, nullptr) == 0 &&
                   luaL_dostring(L, "local v = Vision.hkvVec3(1, 2, 3) return v.x + v.y + v.z") == 0 && lua_tonumber(L, -1) == 6;
  printf("exit unload road: the engine's module %s\n", ran ? "answered after the unload" : "did not answer");
  if (!ran && lua_isstring(L, -1)) printf("exit unload road: %s\n", lua_tostring(L, -1));
  VLua::CloseLuaState(L);
}

void Unload() {
  if (!g_pHandle) return;
  dlclose(g_pHandle);
  g_pHandle = nullptr;
  void* still = dlopen(g_szLibrary, RTLD_NOW | RTLD_NOLOAD);
  printf("exit unload road: the library %s\n", still ? "stayed loaded" : "left the process");
  if (still) dlclose(still);
  OpenTheEnginesModule();
  printf("exit unload road: waiting after the unload: %d\n", VLua::GetHandedOverCount());
  fflush(stdout);
}

// A host's static object built before everything else, which unloads the library as it goes.
struct HostsUnloader {
  ~HostsUnloader() { Unload(); }
};

int Use(const char* with) {
  if (!(g_pHandle = dlopen(g_szLibrary, RTLD_NOW | RTLD_LOCAL))) {
    fprintf(stderr, "exit unload road: %s\n", dlerror());
    return 1;
  }
  if (strcmp(with, "plug-in") == 0) {
    IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(g_szLibrary);
    if (!plugin || !Vision::Plugins.UnloadEnginePlugin(plugin)) {
      fprintf(stderr, "exit unload road: the plug-in did not load and unload: %s\n", Vision::Plugins.GetLastError());
      return 1;
    }
    return 0;
  }
  const bool elsewhere = strcmp(with, "handed-over") == 0;
  if (!elsewhere && strcmp(with, "module") != 0) {
    fprintf(stderr, "exit unload road: no road '%s'\n", with);
    return 2;
  }
  // The host's own opening, found in the library it loaded (the host does not link it).
  auto open = reinterpret_cast<lua_CFunction>(dlsym(g_pHandle, "_ZN12QuenvarelLua10OpenModuleEP9lua_State"));
  lua_State* L = luaL_newstate();
  if (!open || !L) {
    fprintf(stderr, "exit unload road: no opening of the module, or no state\n");
    return 1;
  }
  luaL_openlibs(L);
  if (lua_cpcall(L, open, nullptr) != 0 ||
      luaL_dostring(L, "Owned = Quenvarel.LogicTimer() Owned:SetUserString('owned') Quenvarel.GetPlugInManager():ShowRadialBlur()") != 0) {
    fprintf(stderr, "exit unload road: %s\n", lua_tostring(L, -1));
    return 1;
  }
  if (elsewhere) {
    std::thread closer([L] { VLua::CloseLuaState(L); });
    closer.join();
    printf("exit unload road: handed over %d\n", VLua::GetHandedOverCount());
  } else {
    VLua::CloseLuaState(L);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[2], "atexit") != 0 && strcmp(argv[2], "static") != 0)) {
    fprintf(stderr, "usage: %s <libQuenvarel.so> atexit|static plug-in|module|handed-over\n", argv[0]);
    return 2;
  }
  g_szLibrary = argv[1];
  // Registered before the engine starts and the library is loaded: it runs after the static
  // objects they build went.
  if (strcmp(argv[2], "atexit") == 0) {
    atexit(Unload);
  } else {
    static HostsUnloader s_Unloader;
    (void)s_Unloader;
  }
  Vision::Init();
  const int failed = Use(argv[3]);
  Vision::DeInit();
  if (failed) return failed;
  printf("exit unload road: the process exits with the library loaded\n");
  fflush(stdout);
  return 0;
}
