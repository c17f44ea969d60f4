/*
 * Checks the debug log: how a line is formatted, which of its two targets (the engine's output and
 * a ring of recent lines) it reaches, and what the various log files hold. ShowLog compares a
 * line's level with one limit per target; the crash log file is written later from the ring, while
 * the user logs have their own text and files. Log, engine output, timer and clock are shared by
 * the tests, so the fixture resets them before and after each one. Tests that use relative file
 * names first move into a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Plugin/CDebugLog.h"
#include "Support/TempDir.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
CDebugLog* Log() { return CDebugLog::GetInstance(); }

// The fields from month to second have one digit each, so the expected names also show the padding
// with zeros: 2026_03_04_05_06_07.
SYSTEMTIME FixedTime() {
  SYSTEMTIME st{};
  st.wYear = 2026;
  st.wMonth = 3;
  st.wDay = 4;
  st.wHour = 5;
  st.wMinute = 6;
  st.wSecond = 7;
  return st;
}

// The ring has a fixed number of slots, and an empty string marks an unused one. The lines come
// back in slot order, which is not the order of writing once the ring has wrapped.
std::vector<std::string> StoredLines() {
  std::vector<std::string> out;
  for (const std::string& s : CDebugLog::GetCrashLogQueue())
    if (!s.empty()) out.push_back(s);
  return out;
}

// Every test starts with a log just made and the engine's clock at 0, and leaves them so:
// the engine's output goes to no file, the clock is the real one again.
struct DebugLog : ::testing::Test {
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    Log()->Reset();
    Vision::Error.SetupOutput(false, false, false, false, false, false, nullptr);
    Vision::GetTimer()->Reset();
    // Tests that inject a clock also do this at their end, but a failed ASSERT returns before
    // that; here it happens in either case.
    VSetLocalTimeProvider(nullptr);
  }
};
}  // namespace

TEST_F(DebugLog, LineFormatsCarryLevelAndEngineTime) {
  // The fourth decimal shows that the time is rounded to three places: 12.3456 gives 12.346, where
  // cutting would give 12.345.
  Vision::GetTimer()->SetTime(12.3456);
  Log()->SetNormalLogLv(2);
  Log()->ShowLog(0, "scene %s", "loaded");
  Log()->ShowLog(2, "shadow quality %d", 3);
  const auto& out = Vision::Error.GetSystemMessages();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "LOGLV 0 : 12.346 :: scene loaded\r\n");
  EXPECT_EQ(out[1], "LOGLV 2 : 12.346 :: shadow quality 3");  // no line end above level 0
}

TEST_F(DebugLog, RoutingByTheTwoLevels) {
  // A line reaches a target when its level is not above that target's limit. With limits 2
  // (engine) and 0 (ring), a line of level 1 goes to the engine, as 1 <= 2, but not into the ring,
  // as 1 > 0.
  struct Case {
    uint32_t normal, crash, level;
    bool toEngine, toRing;
  } cases[] = {
      {0, 0, 0, true, true},   {0, 0, 1, false, false}, {2, 0, 1, true, false},
      {2, 0, 0, true, true},   {0, 3, 2, false, true},  {1, 1, 2, false, false},
  };
  for (const Case& c : cases) {
    Vision::Error.ClearRecords();
    // The texts are emptied in place, since the ring must keep its number of slots; otherwise
    // lines of the case before would be counted again.
    for (std::string& s : CDebugLog::GetCrashLogQueue()) s.clear();
    Log()->SetNormalLogLv(c.normal);
    Log()->SetCrashLogLv(c.crash);
    Log()->ShowLog(c.level, "m");
    EXPECT_EQ(Vision::Error.GetSystemMessages().size(), c.toEngine ? 1u : 0u) << c.normal << c.crash << c.level;
    EXPECT_EQ(StoredLines().size(), c.toRing ? 1u : 0u) << c.normal << c.crash << c.level;
  }
}

TEST_F(DebugLog, DisabledLogStoresNothing) {
  Log()->UnuseLogFile(true);
  // Level 0 passes both limits of a log just reset, so only the switch can keep this line out.
  Log()->ShowLog(0, "x");
  EXPECT_TRUE(Vision::Error.GetSystemMessages().empty());
  EXPECT_TRUE(StoredLines().empty());
}

TEST_F(DebugLog, LongMessagesAreCut) {
  std::string longText(10000, 'a');
  Log()->ShowLog(0, "%s", longText.c_str());
  ASSERT_EQ(Vision::Error.GetSystemMessages().size(), 1u);
  // The limit holds for the whole line, with the level and time prefix counted in.
  EXPECT_EQ(Vision::Error.GetSystemMessages()[0].size(), (size_t)CDebugLog::MAX_TEXT);
}

TEST_F(DebugLog, EngineReportsGoIntoTheRingUnchangedButSystemMessagesDoNot) {
  Log();  // the constructor hooks the log into the engine's reports
  Vision::Error.Warning("texture %s missing", "a.dds");
  // ShowLog's own lines reach the engine as system messages. Taking those into the ring here would
  // store lines twice, or store ones that the crash level keeps out.
  CDebugLog::VisionCustomWarning("plain", VIS_MESSAGETYPE_SYSTEM, nullptr);
  EXPECT_EQ(StoredLines(), std::vector<std::string>{"texture a.dds missing"});
}

TEST_F(DebugLog, RingWrapsAndCrashLogIsWrittenOldestFirst) {
  TempDir dir;
  Vision::GetTimer()->SetTime(0);
  for (int i = 1; i <= 501; ++i) Log()->ShowLog(0, "line %d", i);
  EXPECT_EQ(CDebugLog::GetCrashLogWriteIndex(), 1);
  ASSERT_TRUE(Log()->CreateCrashLogFile(dir.File("crash.log").c_str()));
  std::string text = TempDir::Read(dir.File("crash.log"));
  std::string expected;
  // A stored level 0 line already ends in \r\n, and the file writer adds a further \n after each
  // line.
  for (int i = 2; i <= 501; ++i) expected += "LOGLV 0 : 0.000 :: line " + std::to_string(i) + "\r\n\n";
  EXPECT_EQ(text, expected);
}

TEST_F(DebugLog, CrashLogOnAFreshRingIsEmptyAndANullPathFails) {
  TempDir dir;
  // Unused slots are skipped in writing, without even a line end, and having nothing to write
  // still counts as success.
  EXPECT_TRUE(Log()->CreateCrashLogFile(dir.File("empty.log").c_str()));
  EXPECT_EQ(TempDir::Read(dir.File("empty.log")), "");
  EXPECT_FALSE(Log()->CreateCrashLogFile(nullptr));
  EXPECT_FALSE(Log()->CreateCrashLogFile(dir.File("no/such/dir/x.log").c_str()));
}

TEST_F(DebugLog, FileNamesComeFromTheInjectedClock) {
  TempDir dir;
  // CreateLogFile and CreateUserExLogFile take no folder and use bare names, so the files land in
  // the current directory.
  ScopedCwd cwd(dir.Path());
  VSetLocalTimeProvider(&FixedTime);
  Log()->CreateLogFile();
  EXPECT_STREQ(Log()->GetLogFileName().AsChar(), "GameLog_2026_03_04_05_06_07.txt");
  EXPECT_STREQ(Vision::Error.GetOutputFileName(), "GameLog_2026_03_04_05_06_07.txt");
  const bool* sw = Vision::Error.GetOutputSwitches();
  EXPECT_TRUE(sw[0] && !sw[1] && sw[2] && !sw[3] && sw[4] && !sw[5]);

  EXPECT_TRUE(Log()->CreateUserExLogFile());
  EXPECT_EQ(Log()->GetUserExLogFileName(), "UserLog_2026_03_04_05_06_07.log");
  EXPECT_FALSE(Log()->CreateUserExLogFile());  // once per run
  Vision::GetTimer()->SetTime(1.5);
  Log()->ShowUserExLog("hello %d", 1);
  // Creating the file writes the heading, and each line is then appended with the time in three
  // decimals, a tab and a space. The text can be read back as soon as the call returns.
  EXPECT_EQ(TempDir::Read(dir.File("UserLog_2026_03_04_05_06_07.log")), "[User Log]\n1.500\t hello 1\n");
  VSetLocalTimeProvider(nullptr);
}

TEST_F(DebugLog, GameLogReceivesEngineOutputAndDeleteEmptiesIt) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  VSetLocalTimeProvider(&FixedTime);
  std::filesystem::create_directory("logs");
  Log()->CreateLogFile();
  Log()->ShowLog(0, "into the file");
  // Searched for rather than compared whole, as the file takes the engine's output and not just
  // this line.
  EXPECT_NE(TempDir::Read("GameLog_2026_03_04_05_06_07.txt").find("into the file"), std::string::npos);

  // The folder's copy is emptied; the ring keeps its slots and write index, without texts.
  { std::ofstream("logs/GameLog_2026_03_04_05_06_07.txt") << "old"; }
  int index = CDebugLog::GetCrashLogWriteIndex();
  // The argument is a folder: the current game log's name is looked up inside it, so the copy
  // under logs is emptied.
  Log()->DeleteLogFile("logs");
  EXPECT_EQ(TempDir::Read("logs/GameLog_2026_03_04_05_06_07.txt"), "");
  EXPECT_EQ(CDebugLog::GetCrashLogQueue().size(), (size_t)CDebugLog::CRASH_LOG_SLOTS);
  EXPECT_EQ(CDebugLog::GetCrashLogWriteIndex(), index);
  EXPECT_TRUE(StoredLines().empty());
  Log()->ShowLog(0, "after");
  EXPECT_EQ(StoredLines().size(), 1u);
  VSetLocalTimeProvider(nullptr);
}

TEST_F(DebugLog, DeleteWithAPathThatDoesNotFitTouchesNothing) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  VSetLocalTimeProvider(&FixedTime);
  Log()->CreateLogFile();
  Log()->ShowLog(0, "kept");
  std::string folder(300, 'f');
  // The ring keeps its line as well, so a path that is too long, or null below, must be turned
  // down before anything is cleared.
  Log()->DeleteLogFile(folder.c_str());
  EXPECT_EQ(StoredLines().size(), 1u);
  Log()->DeleteLogFile(nullptr);
  EXPECT_EQ(StoredLines().size(), 1u);
  VSetLocalTimeProvider(nullptr);
}

TEST_F(DebugLog, UserLogCollectsLinesOnlyWhenSwitchedOn) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  Vision::GetTimer()->SetTime(2.0);
  Log()->WriteUserLog("ignored");
  EXPECT_EQ(CDebugLog::GetUserLogText(), "");
  EXPECT_TRUE(Log()->CreateUserLogFile(nullptr));  // "DR.log" even when empty
  EXPECT_EQ(TempDir::Read("DR.log"), "");
  // The line written while the switch was off was dropped, not held back: only the line after this
  // call shows up in the text.
  Log()->SettCreateUserLog(true);
  Log()->WriteUserLog("kill %d", 3);
  EXPECT_EQ(CDebugLog::GetUserLogText(), "(2.000) : kill 3\r\n");
  EXPECT_TRUE(Log()->CreateUserLogFile("user.log"));
  EXPECT_EQ(TempDir::Read("user.log"), "(2.000) : kill 3\r\n");
  EXPECT_EQ(CDebugLog::GetUserLogText(), "(2.000) : kill 3\r\n");  // kept after writing
  EXPECT_FALSE(Log()->CreatePacketLogFile());
}

// Every log file is written without following a link planted under its name: a file
// made whole is put in place of the link, and appending refuses the link. The file the
// link leads to is never touched.
TEST_F(DebugLog, LogFilesNeverWriteThroughALink) {
  TempDir dir, outside;
  ScopedCwd cwd(dir.Path());
  VSetLocalTimeProvider(&FixedTime);
  std::filesystem::create_directory("logs");
  const std::string precious = outside.File("precious.txt");
  { std::ofstream(precious) << "precious"; }
  // Whatever an earlier case left under the name is removed first, because create_symlink fails on
  // a name that exists.
  auto plant = [&](const std::string& name) {
    std::filesystem::remove(name);
    std::filesystem::create_symlink(precious, name);
  };
  // symlink_status looks at the name itself; status would follow the link and report on the file
  // behind it.
  auto isLink = [](const std::string& name) { return std::filesystem::is_symlink(std::filesystem::symlink_status(name)); };
  // Gives the ring a line, so that the crash log case has something to write.
  Log()->ShowLog(0, "a line");
  Log()->CreateLogFile();  // the engine's output goes to GameLog_...txt
  // The order of the rows matters: the user ex log must be created before its line case, since
  // ShowUserExLog appends to the name kept by that creation.
  struct Case {
    const char* name;
    std::string file;
    std::function<void()> write;
    bool replaces;  // a whole file takes the link's place; else (appending) nothing is written
  } cases[] = {
      {"crash log", "crash.log", [] { EXPECT_TRUE(Log()->CreateCrashLogFile("crash.log")); }, true},
      {"user log", "DR.log", [] { EXPECT_TRUE(Log()->CreateUserLogFile(nullptr)); }, true},
      {"user ex log", "UserLog_2026_03_04_05_06_07.log", [] { EXPECT_TRUE(Log()->CreateUserExLogFile()); }, true},
      {"user ex log line", "UserLog_2026_03_04_05_06_07.log", [] { Log()->ShowUserExLog("line"); }, false},
      {"emptied folder log", "logs/GameLog_2026_03_04_05_06_07.txt", [] { Log()->DeleteLogFile("logs"); }, true},
      {"engine output", "GameLog_2026_03_04_05_06_07.txt", [] { Log()->ShowLog(0, "into the file"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plant(c.file);
    c.write();
    EXPECT_EQ(TempDir::Read(precious), "precious");
    // A replaced name is a plain file afterwards, while a refused append leaves the link standing.
    EXPECT_EQ(isLink(c.file), !c.replaces);
  }
  VSetLocalTimeProvider(nullptr);
}

// The log brought back to its start: levels, switches, names, ring and user log text.
TEST_F(DebugLog, ResetBringsBackTheLogAsItWasMade) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  VSetLocalTimeProvider(&FixedTime);
  Log()->SetNormalLogLv(2);
  Log()->SetCrashLogLv(1);
  Log()->SettCreateUserLog(true);
  Log()->WriteUserLog("kept");
  Log()->CreateLogFile();
  ASSERT_TRUE(Log()->CreateUserExLogFile());
  for (int i = 0; i < 3; ++i) Log()->ShowLog(0, "line %d", i);
  // Switched off last, because a disabled log would not have stored the lines above and the ring
  // would have had nothing to lose in the reset.
  Log()->UnuseLogFile(true);

  Log()->Reset();
  EXPECT_EQ(Log()->GetNormalLogLv(), 0u);
  EXPECT_EQ(Log()->GetCrashLogLv(), 0u);
  EXPECT_FALSE(Log()->IsLogFileUnused());
  EXPECT_FALSE(Log()->GetCreateUserLog());
  EXPECT_TRUE(Log()->GetLogFileName().IsEmpty());
  EXPECT_EQ(Log()->GetUserExLogFileName(), "");
  EXPECT_EQ(CDebugLog::GetUserLogText(), "");
  EXPECT_TRUE(StoredLines().empty());
  EXPECT_EQ(CDebugLog::GetCrashLogQueue().size(), (size_t)CDebugLog::CRASH_LOG_SLOTS);
  EXPECT_EQ(CDebugLog::GetCrashLogWriteIndex(), 0);
  // A user-ex log may be made again, and level 0 lines go to the engine and the ring.
  EXPECT_TRUE(Log()->CreateUserExLogFile());
  // From here only the new lines count. Both limits are 0 again, so the level 0 line reaches
  // engine and ring, the level 1 line neither, and the write index goes from 0 to 1.
  Vision::Error.ClearRecords();
  Log()->ShowLog(0, "again");
  Log()->ShowLog(1, "not shown");
  EXPECT_EQ(Vision::Error.GetSystemMessages().size(), 1u);
  EXPECT_EQ(StoredLines().size(), 1u);
  EXPECT_EQ(CDebugLog::GetCrashLogWriteIndex(), 1);
}
