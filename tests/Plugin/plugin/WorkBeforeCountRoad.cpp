// What other threads handed over is given back during a plug-in's unload, and its destructors may
// start tasks: the unload waits for them too before it counts the live objects of the library's
// classes, and before it closes the library (docs/engine-core.md, "Plug-ins").
//
// Road: the host's report callback, hearing the unload's warning of a test plug-in entity disposed
// of, closes a Lua state of its own on another thread (what its handles owned is handed to the
// engine's thread): a door of the library's module carrying a component of the host's class. The
// round's giving back destroys the door, the component's destructor schedules the host's task (it
// makes and changes objects of its own), and the unload's counts come after. Several rounds, with a
// new state each time.
//
//   <libQuenvarel.so> <test plug-in> [library-code]
// With "library-code", the host's task runs the test plug-in's code (one of its exported functions,
// found while it was loaded) a little later instead, in one round: the library leaves the process
// only once the task ended.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "Base/VThreadedTask.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Vision.h"

namespace {
class TaskObject : public VisTypedEngineObject_cl {};
class TaskComponent : public IVObjectComponent {};

// Makes objects of its own and changes their components for a while.
class MakesObjects : public VThreadedTask {
 public:
  void Run() override {
    std::vector<VSmartPtr<TaskObject>> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(new TaskObject());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
      TaskObject* o = objects[i % objects.size()];
      o->AddComponent(new TaskComponent());
      if (o->GetComponentCount() > 5) o->RemoveAllComponents();
    }
    m_bEnded.store(true);
  }
  std::atomic<bool> m_bEnded{false};
};
std::vector<VSmartPtr<MakesObjects>> g_Tasks;

// Runs a function of the test plug-in's library a little later.
using PluginFunction = IVisPlugin_cl* (*)();
PluginFunction g_pfnPluginCode = nullptr;
class RunsLibraryCode : public VThreadedTask {
 public:
  void Run() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_pResult = g_pfnPluginCode ? g_pfnPluginCode() : nullptr;
  }
  IVisPlugin_cl* m_pResult = nullptr;
};
std::vector<VSmartPtr<RunsLibraryCode>> g_CodeTasks;

// The host's component: as it goes, it starts the host's task.
class HostTaskStarter : public IVObjectComponent {
 public:
  ~HostTaskStarter() override {
    if (g_pfnPluginCode) {
      VSmartPtr<RunsLibraryCode> task = new RunsLibraryCode();
      if (VThreadManager::GetManager().ScheduleTask(task)) g_CodeTasks.push_back(task);
      return;
    }
    VSmartPtr<MakesObjects> task = new MakesObjects();
    if (VThreadManager::GetManager().ScheduleTask(task)) g_Tasks.push_back(task);
  }
  V_DECLARE_DYNCREATE(HostTaskStarter)
};

lua_State* g_pState = nullptr;
int g_iRunningAfterTheUnload = 0;
BOOL OnReport(const char* text, VisApiMessageType_e, void*) {
  if (g_pState && strstr(text, "disposed with its plug-in")) {
    lua_State* L = g_pState;
    g_pState = nullptr;
    std::thread closer([L] { VLua::CloseLuaState(L); });
    closer.join();
  }
  return TRUE;
}
}  // namespace

V_IMPLEMENT_DYNCREATE(HostTaskStarter, IVObjectComponent, &Vision::GetEngineModule())

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const bool libraryCode = argc == 4;
  Vision::Init();
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto open = handle ? reinterpret_cast<lua_CFunction>(dlsym(handle, "_ZN12QuenvarelLua10OpenModuleEP9lua_State")) : nullptr;
  if (!open) return 1;
  // Many live objects with components of the host's: each count walks them all.
  std::vector<VSmartPtr<TaskObject>> kept;
  for (int i = 0; i < 20000; ++i) {
    kept.push_back(new TaskObject());
    kept.back()->AddComponent(new TaskComponent());
  }
  Vision::Error.AddReportCallback(&OnReport);
  int rounds = 0;
  for (; rounds < (libraryCode ? 1 : 20); ++rounds) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (lua_cpcall(L, open, nullptr) != 0 ||
        luaL_dostring(L, "Owned = Quenvarel.VGateEntity_cl() assert(Owned:AddComponentOfType('HostTaskStarter'))") != 0) {
      fprintf(stderr, "road: %s\n", lua_tostring(L, -1));
      return 1;
    }
    g_pState = L;
    if (!Vision::Plugins.LoadEnginePlugin(argv[2]) || !Vision::Game.CreateEntity("TestPluginEntity", hkvVec3())) return 1;
    if (libraryCode) {
      void* plugin = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
      g_pfnPluginCode = plugin ? reinterpret_cast<PluginFunction>(dlsym(plugin, "GetEnginePlugin_Null")) : nullptr;
      if (plugin) dlclose(plugin);
      if (!g_pfnPluginCode) return 1;
    }
    const size_t before = g_Tasks.size();
    Vision::Plugins.UnloadEnginePlugin("TestPlugin");
    // The unload's counts are over: a task started inside it that has not ended ran beside them.
    for (size_t t = before; t < g_Tasks.size(); ++t)
      if (!g_Tasks[t]->m_bEnded.load()) ++g_iRunningAfterTheUnload;
    if (libraryCode) {
      void* still = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
      printf("road: the unload returned; the test plug-in's library %s; its code runs on the worker now\n",
             still ? "stayed mapped" : "left the process");
      fflush(stdout);
      if (still) dlclose(still);
    }
    VThreadManager::GetManager().WaitForAllTasks();
    if (libraryCode) printf("road: the task that ran the library's code ended\n");
    if (g_pState) {
      fprintf(stderr, "road: the state was not closed in the unload\n");
      return 1;
    }
  }
  printf("road: %d rounds, %zu tasks started inside the unloads, %d still running as the unload returned\n", rounds, g_Tasks.size(),
         g_iRunningAfterTheUnload);
  Vision::Error.RemoveReportCallback(&OnReport);
  g_Tasks.clear();
  g_CodeTasks.clear();
  kept.clear();
  Vision::DeInit();
  dlclose(handle);
  printf("road: the engine stopped\n");
  return 0;
}
