// The plug-in's own road to the Lua module, in a host that does not link the library: the
// engine loads the plug-in, opens scripting (the plug-in's script manager opens the module
// into the master state), runs a script on it, closes scripting and unloads the plug-in.
// The library must leave the process then: only an outside Lua's opening
// (luaopen_Quenvarel) keeps it loaded. Prints what it found; exit status 0 when it ran.
#include <dlfcn.h>

#include <cstdio>

#include <lua.hpp>

#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <libQuenvarel.so>\n", argv[0]);
    return 2;
  }
  Vision::Init();
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(argv[1]);
  if (!plugin) {
    fprintf(stderr, "plug-in road: %s\n", Vision::Plugins.GetLastError());
    return 1;
  }
  VScriptResourceManager& scripts = VScriptResourceManager::GlobalManager();
  if (!scripts.InitScripting()) {
    fprintf(stderr, "plug-in road: scripting did not start\n");
    return 1;
  }
  lua_State* L = scripts.GetMasterState();
  if (luaL_dostring(L, "local t = Quenvarel.LogicTimer() t:SetUserString('road') return t:GetUserString()") != 0 ||
      !lua_isstring(L, -1)) {
    fprintf(stderr, "plug-in road: %s\n", lua_tostring(L, -1));
    return 1;
  }
  printf("plug-in road: the module answered '%s'\n", lua_tostring(L, -1));
  lua_settop(L, 0);
  scripts.DeInitScripting();
  if (!Vision::Plugins.UnloadEnginePlugin(plugin)) {
    fprintf(stderr, "plug-in road: the plug-in did not unload\n");
    return 1;
  }
  void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  printf("plug-in road: the library %s\n", still ? "stayed loaded" : "left the process");
  if (still) dlclose(still);
  Vision::DeInit();
  return 0;
}
