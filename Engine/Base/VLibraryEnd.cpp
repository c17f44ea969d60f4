// How this library ends (Base/VLibraryStatic.h). Compiled into each library that holds a
// VLibraryStatic, which reads its own copy.
#include "Base/VLibraryStatic.h"

namespace {
bool g_bStaticsWent = false;
bool g_bUnloading = false;

// Built before every other static object of the library, so at the process's exit it goes after
// them, before the destructor functions run; at the library's unload it goes after those.
struct FirstStatic {
  ~FirstStatic() { g_bStaticsWent = true; }
} g_FirstStatic __attribute__((init_priority(101)));

__attribute__((destructor)) void LibraryEnds() {
  if (!g_bStaticsWent) g_bUnloading = true;
}
}  // namespace

bool VLibraryEnd::IsUnloading() { return g_bUnloading; }
bool VLibraryEnd::StaticsWentAtExit() { return g_bStaticsWent; }
