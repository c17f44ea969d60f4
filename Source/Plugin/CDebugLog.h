// The debug log: every message of the library and its host goes through
// ShowLog with a level. Lines at or below the normal level go to the engine log
// output; lines at or below the crash level go into a ring of the last 500 lines
// that can be written to a crash-log file.
#pragma once

#include <string>
#include <vector>

#include "Base/VString.h"
#include "Base/VTextRing.h"
#include "Vision/VisApiError.h"

class V_EXPORT CDebugLog {
 public:
  static constexpr int CRASH_LOG_SLOTS = 500;
  static constexpr int MAX_TEXT = 4095;

  static CDebugLog* GetInstance();

  void ShowLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  static BOOL VisionCustomWarning(const char* text, VisApiMessageType_e type, void* userData);

  void SetNormalLogLv(uint32_t level) { m_iNormalLogLv = level; }
  void SetCrashLogLv(uint32_t level) { m_iCrashLogLv = level; }
  uint32_t GetNormalLogLv() const { return m_iNormalLogLv; }
  uint32_t GetCrashLogLv() const { return m_iCrashLogLv; }
  void UnuseLogFile(bool disable) { m_bUnuseLogFile = disable; }
  void SettCreateUserLog(bool create) { m_bCreateUserLog = create; }
  bool IsLogFileUnused() const { return m_bUnuseLogFile; }
  bool GetCreateUserLog() const { return m_bCreateUserLog; }
  // Back to the state of a log just made: both levels 0, both switches off, no game log
  // or user-ex log name (a user-ex log may be created again), the ring's slots empty with
  // the write index at the first slot, and the user log text empty. The engine's log
  // output set-up is left as it is. For a host that starts over in one process, and for
  // tests.
  void Reset();

  void CreateLogFile();
  void DeleteLogFile(const char* folder);
  bool CreateCrashLogFile(const char* path);
  bool CreatePacketLogFile() { return false; }
  void WriteUserLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool CreateUserLogFile(const char* path);
  bool CreateUserExLogFile();
  void ShowUserExLog(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const VString& GetLogFileName() const { return m_sLogFileName; }
  const std::string& GetUserExLogFileName() const { return m_sUserExLogFileName; }
  static const std::string& GetUserLogText() { return UserLogText(); }

  // The crash-log ring's slots, created with every slot empty on first use.
  static std::vector<std::string>& GetCrashLogQueue() { return CrashLogRing().GetSlots(); }
  static int GetCrashLogWriteIndex() { return (int)CrashLogRing().GetWriteIndex(); }

  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

 private:
  CDebugLog();
  ~CDebugLog();
  static VTextRing& CrashLogRing();
  static void StoreInRing(const char* line);
  static std::string& UserLogText();

  uint32_t m_iNormalLogLv = 0;
  uint32_t m_iCrashLogLv = 0;
  bool m_bCreateUserLog = false;
  VString m_sLogFileName;
  bool m_bUnuseLogFile = false;
  std::string m_sUserExLogFileName;
  bool m_bUserExLogCreated = false;
};
