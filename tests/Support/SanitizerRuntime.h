// Which sanitizer run-time a test program carries. The compilers ship the sanitizers' headers
// whether or not a sanitizer is on, but their functions live only in the run-time, so a
// plain tree (no sanitizer, either compiler) must not call them:
// - QV_TEST_ASAN: AddressSanitizer with its leak checker (the sanitizer tree, the fuzz tree);
// - QV_TEST_SANITIZER_STACK: a run-time that prints the calling stack (ASan or TSan).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif

#if defined(QV_TEST_ASAN) || defined(__SANITIZE_THREAD__)
#define QV_TEST_SANITIZER_STACK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_TEST_SANITIZER_STACK 1
#endif
#endif
