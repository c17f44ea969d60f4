// How this library ends (Base/VLibraryStatic.h). Compiled into each library that holds a
// VLibraryStatic, which reads its own copy.
#include "Base/VLibraryStatic.h"

#include "Vision/Scripting/VLuaRuntime.h"

namespace {
// A static object that witnessed the process's run went before the destructor functions: the exit.
bool g_bExitReached = false;
bool g_bUnloading = false;

__attribute__((destructor)) void LibraryEnds() {
  if (!g_bExitReached) g_bUnloading = true;
}
}  // namespace

bool VLibraryEnd::IsUnloading() { return g_bUnloading; }
bool VLibraryEnd::StaticsWentAtExit() { return g_bExitReached; }

void VLibraryEnd::WitnessGoes() {
  if (g_bUnloading || g_bExitReached) return;
  g_bExitReached = true;
  // The exit has reached the library's static objects: from here on the library stays loaded
  // until the process ends, so that an unload asked for later in the exit (a host's exit handler
  // or static object registered before the library was loaded) leaves what was kept whole where
  // it is, and the records of it that others hold pointing at code and data that are there.
  VLua::StayLoaded(&g_bExitReached);
}

void VLibraryEnd::Witness() {
  struct Witnessing {
    ~Witnessing() { WitnessGoes(); }
  };
  static Witnessing s_Witness;
  (void)s_Witness;
}
