// How this library ends (Base/VLibraryStatic.h). Compiled into each library that holds a
// VLibraryStatic, which reads its own copy.
#include "Base/VLibraryStatic.h"

#include "Base/VLiveObjects.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VisLibraryCensus_cl.h"

namespace {
// A static object that witnessed the process's run went before the destructor functions: the exit.
bool g_bExitReached = false;
bool g_bUnloading = false;

__attribute__((destructor)) void LibraryEnds() {
  if (g_bExitReached) return;
  g_bUnloading = true;
  // The library leaves the process, closed by the engine or by its host, on any thread: what
  // lies in its storage and what of its classes stays allocated after it (what a Lua handle
  // owned in a state closed on another thread, say) are no longer live objects the engine can
  // read (Base/VLiveObjects.h).
  const VisLibraryCensus_cl::Span self = VisLibraryCensus_cl::Span::Of(reinterpret_cast<const void*>(&LibraryEnds));
  VLiveObjects::ForgetLibrary(reinterpret_cast<const void*>(self.m_iBegin), reinterpret_cast<const void*>(self.m_iEnd));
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
