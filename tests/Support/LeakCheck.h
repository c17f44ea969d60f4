// The sanitizer tree's leak check, asked for by a test: whether memory no one holds is found
// now (false where the tree has no leak checker).
#pragma once

#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

inline bool LeaksFound() {
#ifdef QV_TEST_ASAN
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}
