// The log files and what has their names: a FIFO is never waited on, a refused name gets
// no later lines, a read-only log file is left as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Plugin/CDebugLog.h"
#include "Support/NoWait.h"
#include "Support/TempDir.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
CDebugLog* Log() { return CDebugLog::GetInstance(); }

SYSTEMTIME LogTime() {
  SYSTEMTIME st{};
  st.wYear = 2027;
  st.wMonth = 8;
  st.wDay = 9;
  st.wHour = 10;
  st.wMinute = 11;
  st.wSecond = 12;
  return st;
}

const char kUserExLog[] = "UserLog_2027_08_09_10_11_12.log";
const char kGameLog[] = "GameLog_2027_08_09_10_11_12.txt";

bool IsFifo(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
}  // namespace

// With a FIFO at the user-ex log's name and at the game log's name, creating the user-ex
// log fails and keeps no name, so its lines go nowhere, and the engine's output skips the
// game log: nothing waits for a reader at the FIFO's other end.
TEST(DebugLogSpecialFiles, AFifoAtALogNameIsNeverWaitedOn) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  ASSERT_TRUE(MakeFifo(kUserExLog));
  ASSERT_TRUE(MakeFifo(kGameLog));
  VSetLocalTimeProvider(&LogTime);
  ExpectReturnsWithoutWaiting([] {
    NO_WAIT_CHECK(!Log()->CreateUserExLogFile());
    NO_WAIT_CHECK(Log()->GetUserExLogFileName() != kUserExLog);
    Log()->ShowUserExLog("a user line");
    Log()->UnuseLogFile(false);
    Log()->SetNormalLogLv(0);
    Log()->CreateLogFile();
    NO_WAIT_CHECK(std::string(Vision::Error.GetOutputFileName()) == kGameLog);
    Log()->ShowLog(0, "a game line");
    Vision::Error.SystemMessage("an engine line");
    NO_WAIT_CHECK(!Log()->CreateCrashLogFile(kGameLog));
  });
  VSetLocalTimeProvider(nullptr);
  EXPECT_TRUE(IsFifo(kUserExLog));
  EXPECT_TRUE(IsFifo(kGameLog));
}

// A log file that its owner made read-only is neither replaced nor appended to.
TEST(DebugLogSpecialFiles, AReadOnlyLogFileIsLeftAsItIs) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  for (const char* name : {"crash.log", "user.log"}) {
    std::ofstream(name) << "kept";
    ASSERT_EQ(chmod(name, 0444), 0);
  }
  EXPECT_FALSE(Log()->CreateCrashLogFile("crash.log"));
  EXPECT_FALSE(Log()->CreateUserLogFile("user.log"));
  for (const char* name : {"crash.log", "user.log"}) EXPECT_EQ(TempDir::Read(name), "kept") << name;
}
