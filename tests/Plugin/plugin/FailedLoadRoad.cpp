// A load that fails (no such entry) of a library the engine holds already, named by another path:
// the loader gives the loaded library, and its closing leaves it mapped, so what lives in its
// static storage stays a live object the engine reads. The game library's options (a
// VisTypedEngineObject_cl in its static storage) then carry a component of the test plug-in,
// which the test plug-in's unload takes off them before its library leaves the process; the
// control road makes no such load.
//
//   <libQuenvarel.so> <test plug-in> control|after-a-failed-load
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Vision/IVObjectComponent.h"
#include "Vision/Vision.h"

class SystemOption;  // the game library's options: a VisTypedEngineObject_cl, its first base

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  Vision::Init();
  if (!Vision::Plugins.LoadEnginePlugin(argv[1])) return 1;
  void* game = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  auto getOptions = game ? reinterpret_cast<SystemOption* (*)()>(dlsym(game, "_ZN12SystemOption11GetInstanceEv")) : nullptr;
  if (game) dlclose(game);
  if (!getOptions) return 1;
  // The options are made as a host's start makes them, before anything else.
  auto* options = reinterpret_cast<VisTypedEngineObject_cl*>(getOptions());
  if (strcmp(argv[3], "after-a-failed-load") == 0) {
    // The same file named another way (as a host that links the library, or names it by another
    // path, asks for it): the loader gives the loaded library, which has no such entry.
    std::string other = argv[1];
    const size_t slash = other.rfind('/');
    other.insert(slash == std::string::npos ? 0 : slash + 1, "./");
    IVisPlugin_cl* none = Vision::Plugins.LoadEnginePlugin(other.c_str(), "NoSuchEntry");
    printf("road: the load with no such entry %s\n", none ? "succeeded" : "failed");
  }
  if (!Vision::Plugins.LoadEnginePlugin(argv[2])) return 1;
  if (!options->AddComponent(static_cast<IVObjectComponent*>(VType::CreateObjectByName("TestPluginComponent")))) return 1;
  Vision::Error.ClearRecords();
  Vision::Plugins.UnloadEnginePlugin("TestPlugin");
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find("UnloadEnginePlugin:") == 0) printf("road: warning: %s\n", w.c_str());
  printf("road: components left on the options: %d\n", options->GetComponentCount());
  void* still = dlopen(argv[2], RTLD_NOW | RTLD_NOLOAD);
  printf("road: the test plug-in's library %s\n", still ? "stayed mapped" : "left the process");
  if (still) dlclose(still);
  fflush(stdout);
  options->RemoveAllComponents();
  Vision::Plugins.UnloadEnginePlugin(Vision::Plugins.GetPlugin(0));
  Vision::DeInit();
  printf("road: the engine stopped\n");
  return 0;
}
