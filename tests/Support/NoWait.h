// Checks that code never waits on what a file name stands for (a FIFO with nobody at its
// other end, ...). The code runs in a child process (gtest's EXPECT_EXIT) that an alarm
// ends after NO_WAIT_SECONDS: code that waits fails the test instead of hanging the
// program. Inside, NO_WAIT_CHECK ends the child with a message when a condition fails;
// the child passes when it reaches the end of the block.
//
//   ExpectReturnsWithoutWaiting([&] { NO_WAIT_CHECK(VDiskFileOutStream::Append(fifo) == nullptr); });
//
// What the block changes in the engine's singletons stays in the child.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

constexpr unsigned NO_WAIT_SECONDS = 10;

#define NO_WAIT_CHECK(condition)                                                  \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fflush(stderr);                                                        \
      std::_Exit(1);                                                              \
    }                                                                             \
  } while (0)

inline void ExpectReturnsWithoutWaiting(const std::function<void()>& body) {
  EXPECT_EXIT(
      {
        alarm(NO_WAIT_SECONDS);
        body();
        std::fflush(nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Makes a FIFO at a path; false when it cannot be made.
inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }
