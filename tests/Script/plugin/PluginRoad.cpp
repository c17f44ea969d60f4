// The plug-in's own road to the Lua module, in a host that does not link the library: the
// engine loads the plug-in, opens scripting (the plug-in's script manager opens the module
// into the master state), runs a script on it, closes scripting and unloads the plug-in.
// The library must leave the process then: only an outside Lua's opening
// (luaopen_Quenvarel) keeps it loaded. Prints what it found; exit status 0 when it ran.
//
// With a second argument, the hand-over after the unload: the host opens the module into a state
// of its own with the opening that leaves the library unloadable (QuenvarelLua::OpenModule), makes
// objects that its handles own (the second argument: "timer", a timer; "door" or "actor", a door or a
// cinematic actor outside the scene; "door:<class>" or "actor:<class>", one that carries a component
// of the class), and closes that state on another thread, which hands what the handles owned over to the
// engine's thread. Then the library is unloaded (a third argument: "plug-in", the plug-in's unload;
// "library", the library loaded and closed with dlopen and dlclose alone), and the host gives back
// what was handed over. What a module's objects hold is given back before its library goes:
// nothing waits after the unload, and the leak check at the end finds nothing. With "exit" as the
// third argument the engine's thread ends the process (exit) instead, the plug-in still loaded and
// what was handed over still waiting: the end is as clean. With "static", the state is not closed by
// the host's road but kept by a static object of the host's, built before anything else, which closes
// it as the process ends (exit) on the engine's thread: its closer destroys the owned objects and its
// finalizers (the Lua files that follow, run in the state first) call the modules, after the static
// objects built later than the host's went.
//
// Built as qv_lua_plugin_road_linked, the same program links the library: its static objects are
// built as the program is loaded, before the host's own, and the exit roads run in that order too.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <lua.hpp>

#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"

namespace {
int PluginRoad(const char* library) {
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(library);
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
  return 0;
}

// The objects a handle owns, made by the host's script: a timer, a door or an actor outside the scene,
// and a door or an actor carrying a component of the library's classes ("door:<class>",
// "actor:<class>"), whose destruction takes the component off (its class's manager among what that
// reaches).
const struct {
  const char* m_szName;
  const char* m_szChunk;
} kOwners[] = {
    {"timer", "Owned = Quenvarel.LogicTimer() Owned:SetUserString('handed over')"},
    {"door", "Owned = Quenvarel.VGateEntity_cl() Owned:SetKey('handed over')"},
    {"actor", "Owned = Quenvarel.VCinematicActor_cl() Owned:SetKey('handed over')"},
};

// The script that makes the owned object, or false when there is no such road.
bool OwnedChunk(const char* owned, char* chunk, size_t size) {
  const char* colon = strchr(owned, ':');
  const size_t ownerLength = colon ? size_t(colon - owned) : strlen(owned);
  for (const auto& o : kOwners) {
    if (strlen(o.m_szName) != ownerLength || strncmp(o.m_szName, owned, ownerLength) != 0) continue;
    if (!colon) return snprintf(chunk, size, "%s", o.m_szChunk) < int(size);
    if (strcmp(o.m_szName, "timer") == 0) return false;
    return snprintf(chunk, size, "%s assert(Owned:AddComponentOfType('%s'), 'the %s took no %s')", o.m_szChunk, colon + 1,
                    o.m_szName, colon + 1) < int(size);
  }
  return false;
}

// A host's own static object that keeps a state and closes it when it is destroyed: at the process's
// exit, after the static objects built later than it (the library's managers, built at their first
// use) went.
struct HostStaticState {
  lua_State* m_pState = nullptr;
  ~HostStaticState() {
    if (!m_pState) return;
    VLua::CloseLuaState(m_pState);
    printf("hand-over road: the host's static closed its state\n");
  }
};
HostStaticState& TheHostsStatic() {
  static HostStaticState s_State;
  return s_State;
}

// Ends the process with exit after the line (everything still loaded and running).
[[noreturn]] void ExitAfter(const char* line, const char* owned) {
  printf("hand-over road: %s: %s\n", owned, line);
  fflush(stdout);
  exit(0);
}

int HandOverRoad(const char* library, const char* owned, const char* unload, char** scripts, int scriptCount) {
  char chunk[512];
  const bool atExit = strcmp(unload, "exit") == 0;
  const bool byStatic = strcmp(unload, "static") == 0;
  const bool byPlugin = atExit || byStatic || strcmp(unload, "plug-in") == 0;
  if (!OwnedChunk(owned, chunk, sizeof(chunk)) || (!byPlugin && strcmp(unload, "library") != 0)) {
    fprintf(stderr, "hand-over road: no road '%s' '%s'\n", owned, unload);
    return 2;
  }
  IVisPlugin_cl* plugin = nullptr;
  void* handle = nullptr;
  if (byPlugin && !(plugin = Vision::Plugins.LoadEnginePlugin(library))) {
    fprintf(stderr, "hand-over road: %s\n", Vision::Plugins.GetLastError());
    return 1;
  }
  if (!byPlugin && !(handle = dlopen(library, RTLD_NOW | RTLD_LOCAL))) {
    fprintf(stderr, "hand-over road: %s\n", dlerror());
    return 1;
  }
  // The host's own opening, found in the loaded library (the host does not link it).
  void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  auto open = loaded ? reinterpret_cast<lua_CFunction>(dlsym(loaded, "_ZN12QuenvarelLua10OpenModuleEP9lua_State")) : nullptr;
  if (loaded) dlclose(loaded);
  lua_State* L = luaL_newstate();
  if (!open || !L) {
    fprintf(stderr, "hand-over road: no opening of the module, or no state\n");
    return 1;
  }
  luaL_openlibs(L);
  if ((byStatic && lua_cpcall(L, VLuaVision::OpenModule, nullptr) != 0) || lua_cpcall(L, open, nullptr) != 0 ||
      luaL_dostring(L, chunk) != 0) {
    fprintf(stderr, "hand-over road: %s\n", lua_tostring(L, -1));
    return 1;
  }
  // The files print their lines as the sample host's level script does.
  if (scriptCount > 0 && luaL_dostring(L, "function HostPrint(text) io.write('level script: ', text, '\\n') io.flush() end") != 0) {
    fprintf(stderr, "hand-over road: %s\n", lua_tostring(L, -1));
    return 1;
  }
  for (int i = 0; i < scriptCount; ++i)
    if (luaL_dofile(L, scripts[i]) != 0) {
      fprintf(stderr, "hand-over road: %s\n", lua_tostring(L, -1));
      return 1;
    }
  if (byStatic) {
    // The process ends with the engine, the plug-in and the state still there; the host's static
    // closes the state as the process ends, on the engine's thread, running its finalizers.
    TheHostsStatic().m_pState = L;
    ExitAfter("the process exits with the host's static state open", owned);
  }
  std::thread closer([L] { VLua::CloseLuaState(L); });
  closer.join();
  printf("hand-over road: %s: handed over %d\n", owned, VLua::GetHandedOverCount());
  // The process ends with the engine, the plug-in and what was handed over still there.
  if (atExit) ExitAfter("the process exits", owned);
  if (byPlugin && !Vision::Plugins.UnloadEnginePlugin(plugin)) {
    fprintf(stderr, "hand-over road: the plug-in did not unload\n");
    return 1;
  }
  if (!byPlugin) dlclose(handle);
  void* still = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  printf("hand-over road: the library %s\n", still ? "stayed loaded" : "left the process");
  if (still) dlclose(still);
  printf("hand-over road: waiting after the unload: %d\n", VLua::GetHandedOverCount());
  // Given back now, when the library's unload did not.
  VLua::GiveBackHandedOver();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc < 4) {
    fprintf(stderr, "usage: %s <libQuenvarel.so> [timer|door|actor|door:<class>|actor:<class> plug-in|library|exit|static [<Lua file>...]]\n",
            argv[0]);
    return 2;
  }
  if (argc == 2) {
    Vision::Init();
    if (const int failed = PluginRoad(argv[1])) return failed;
    void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
    printf("plug-in road: the library %s\n", still ? "stayed loaded" : "left the process");
    if (still) dlclose(still);
    Vision::DeInit();
    return 0;
  }
  // The host's static, built before everything else, goes after it; its state's finalizers run on the
  // engine's thread, the process's main thread, which starts the engine.
  if (strcmp(argv[3], "static") == 0) {
    TheHostsStatic();
    Vision::Init();
    return HandOverRoad(argv[1], argv[2], argv[3], argv + 4, argc - 4);
  }
  // The hand-over road runs on a thread of its own, the engine's (it starts the engine), which ends
  // before the process does: the leak check at the end then sees whatever it left, which a stale
  // copy on a thread's stack that is still there could hide.
  int failed = 1;
  std::thread engine([&] {
    Vision::Init();
    failed = HandOverRoad(argv[1], argv[2], argv[3], argv + 4, argc - 4);
    if (!failed) Vision::DeInit();
  });
  engine.join();
  return failed;
}
