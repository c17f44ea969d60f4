// Entities of the library's classes made while its plug-in unloads, in a host that does not link
// the library (as the sample host does): the engine loads the plug-in, the host makes the
// library's character by class name and puts a component of its own on it that makes one of the
// library's particles (by class name too) as it comes off, and every plug-in is unloaded; then a
// frame runs. Prints how many of the library's entities are left in the game, whether the library
// left the process and whether the frame ran; exit status 0 when it ran.
//
//   once:   the component makes one particle: the unload takes it too and closes the library.
//   always: each particle made carries such a component, so one more is made every round: the
//           unload ends after its bound with a warning, and the particle left keeps the library
//           mapped (it thinks in the frame with its code there).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "Support/MakesMoreAsItComesOff.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

namespace {
int UnloadRoad(const char* library, bool always) {
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(library);
  if (!plugin) {
    fprintf(stderr, "unload road: %s\n", Vision::Plugins.GetLastError());
    return 1;
  }
  // An image of the library for the census: where its entry lies.
  void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  const void* entry = loaded ? dlsym(loaded, "GetEnginePlugin") : nullptr;
  const void* image = VisLibraryCensus_cl::GetImageOf(entry);
  if (loaded) dlclose(loaded);
  VisBaseEntity_cl* character = Vision::Game.CreateEntity("CMover", hkvVec3());
  if (!image || !character) {
    fprintf(stderr, "unload road: no entry or no character\n");
    return 1;
  }
  const auto left = std::make_shared<int>(always ? 4096 : 1);
  character->AddComponent(IVObjectComponentPtr(new MakesMoreAsItComesOff("GameParticleEffect_cl", left)));
  Vision::Error.ClearRecords();
  Vision::Plugins.UnloadAllEnginePlugins();
  int entities = 0;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (VisLibraryCensus_cl::GetClassImageOf(e) == image) ++entities;
  printf("unload road: the library's entities left in the game: %d\n", entities);
  bool warned = false;
  for (const std::string& w : Vision::Error.GetWarnings()) warned = warned || w.find("its library mapped until the process ends") != std::string::npos;
  printf("unload road: warned that the library stays mapped: %s\n", warned ? "yes" : "no");
  void* still = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  printf("unload road: the library %s\n", still ? "stayed mapped" : "left the process");
  if (still) dlclose(still);
  if (!Vision::RunFrame(0.1f)) return 1;
  printf("unload road: a frame ran\n");
  // The host makes nothing more: what is left goes with the engine's stop.
  *left = 0;
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[2], "once") != 0 && strcmp(argv[2], "always") != 0)) {
    fprintf(stderr, "usage: %s <libQuenvarel.so> once|always\n", argv[0]);
    return 2;
  }
  Vision::Init();
  const int failed = UnloadRoad(argv[1], strcmp(argv[2], "always") == 0);
  Vision::DeInit();
  return failed;
}
