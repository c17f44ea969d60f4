// The sanitizer tree's leak check, asked for by a test: whether memory no one holds is found
// now (false where the tree has no leak checker).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef QV_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

inline bool LeaksFound() {
#ifdef QV_TEST_LEAK_CHECK
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}
