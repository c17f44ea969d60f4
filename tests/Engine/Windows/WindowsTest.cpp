#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VTrace.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

TEST(WinCRT, RandFollowsTheOriginalGenerator) {
  // Seed 1 at start.
  EXPECT_EQ(WinCRT::rand(), 41);
  EXPECT_EQ(WinCRT::rand(), 18467);
  EXPECT_EQ(WinCRT::rand(), 6334);
  struct Case {
    unsigned seed;
    int first;
  } cases[] = {{1, 41}, {0, 38}};
  for (const Case& c : cases) {
    WinCRT::srand(c.seed);
    EXPECT_EQ(WinCRT::rand(), c.first) << c.seed;
  }
  WinCRT::srand(1);
  for (int i = 0; i < 1000; ++i) {
    int r = WinCRT::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, WinCRT::RAND_MAX_VALUE);
  }
}

TEST(LocalTime, AnInjectedClockIsUsedUntilItIsRemoved) {
  VSetLocalTimeProvider([] { return SYSTEMTIME{2014, 2, 1, 17, 9, 5, 3, 250}; });
  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2014);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 17);
  EXPECT_EQ(st.wHour, 9);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wSecond, 3);
  EXPECT_EQ(st.wMilliseconds, 250);
  GetLocalTime(nullptr);  // ignored
  VSetLocalTimeProvider(nullptr);
  GetLocalTime(&st);
  EXPECT_GE(st.wYear, 2024);  // the real clock again
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
}

TEST(WindowsStandIns, MessageBoxesAndDebuggerOutputAreRecorded) {
  EXPECT_EQ(MessageBoxA(nullptr, "text", "경고", MB_OK | MB_ICONWARNING), IDOK);
  MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
  OutputDebugStringA("line");
  OutputDebugStringA(nullptr);
  EXPECT_EQ(VTrace::GetLines("messagebox"), (std::vector<std::string>{"경고|text|0x30", "||0x0"}));
  EXPECT_EQ(VTrace::GetLines("debugger"), (std::vector<std::string>{"line", ""}));
}

// A debugger stays attached for hours and the texture animation alone prints three
// lines a frame: the record keeps the newest lines only, each cut to its bound, in
// order, and a cleared record starts over in order.
TEST(WindowsStandIns, DebuggerOutputKeepsTheNewestLinesOnly) {
  VTrace::Clear();
  SetDebuggerAttached(true);
  const int total = 10 * VTrace::MAX_LINES + 7;
  for (int i = 0; i < total; ++i) OutputDebugStringA(std::to_string(i).c_str());
  std::vector<std::string> kept = VTrace::GetLines("debugger");
  ASSERT_EQ(kept.size(), (size_t)VTrace::MAX_LINES);
  for (int k = 0; k < VTrace::MAX_LINES; ++k) ASSERT_EQ(kept[(size_t)k], std::to_string(total - VTrace::MAX_LINES + k)) << k;
  EXPECT_EQ(VTrace::GetLines().size(), (size_t)VTrace::MAX_LINES);

  // However long a text, a line holds at most its bound of it.
  const std::string huge(VTrace::MAX_TEXT * 4, 'x');
  for (int i = 0; i < VTrace::MAX_LINES; ++i) OutputDebugStringA(huge.c_str());
  size_t bytes = 0;
  for (const std::string& line : VTrace::GetLines()) bytes += line.size();
  EXPECT_EQ(bytes, (size_t)VTrace::MAX_LINES * (sizeof("debugger: ") - 1 + VTrace::MAX_TEXT));
  EXPECT_EQ(VTrace::GetLines("debugger").back(), huge.substr(0, VTrace::MAX_TEXT));

  VTrace::Clear();
  EXPECT_TRUE(VTrace::GetLines().empty());
  OutputDebugStringA("after");
  MessageBoxA(nullptr, "text", "caption", MB_OK);
  EXPECT_EQ(VTrace::GetLines(), (std::vector<std::string>{"debugger: after", "messagebox: caption|text|0x0"}));
  // Detached, nothing is recorded.
  SetDebuggerAttached(false);
  OutputDebugStringA("unseen");
  SetDebuggerAttached(true);
  EXPECT_EQ(VTrace::GetLines("debugger"), (std::vector<std::string>{"after"}));
}

// A message box or a debugger line may come from a destructor: a host's listener of the
// record that throws there is contained where the line is added, as the engine's output
// listener is. The line is recorded, the caller goes on, and the engine counts the failure
// among its warnings (not sent out again). So is a throw of the base library's warning
// handler.
TEST(WindowsStandIns, AListenerThatThrowsIsContained) {
  struct Case {
    const char* name;
    void (*write)();
    const char* who;
  };
  const Case cases[] = {
      {"a message box", [] { MessageBoxA(nullptr, "text", "caption", MB_OK); }, "The trace listener"},
      {"the debugger output", [] { OutputDebugStringA("line"); }, "The trace listener"},
      {"a base library warning", [] { VBaseLog::Warning("warned"); }, "The base library's warning handler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vision::Error.ClearRecords();
    VTrace::Clear();
    SetDebuggerAttached(true);
    VTrace::SetListener([](const char*, const char*) { throw std::runtime_error("the host's listener"); });
    const VBaseLog::WarningHandler before = VBaseLog::SetHandler([](const char*) { throw std::runtime_error("the host's handler"); });
    EXPECT_NO_THROW(c.write());
    VTrace::SetListener(nullptr);
    VBaseLog::SetHandler(before);
    EXPECT_EQ(Vision::Error.GetContainedThrowCount(), 1u);
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_EQ(Vision::Error.GetWarnings()[0].find(c.who), 0u) << Vision::Error.GetWarnings()[0];
    if (std::string(c.name) != "a base library warning") { EXPECT_EQ(VTrace::GetLines().size(), 1u); }
  }
  Vision::Error.ClearRecords();
  VTrace::Clear();
}
