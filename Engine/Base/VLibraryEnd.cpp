// How this library ends (Base/VLibraryStatic.h). Compiled into each library that holds a
// VLibraryStatic, which reads its own copy.
#include "Base/VLibraryStatic.h"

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
  if (!g_bUnloading) g_bExitReached = true;
}

void VLibraryEnd::Witness() {
  struct Witnessing {
    ~Witnessing() { WitnessGoes(); }
  };
  static Witnessing s_Witness;
  (void)s_Witness;
}
