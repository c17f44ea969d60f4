#include "Plugin/CDebugLog.h"

// Lines longer than the fixed buffers are cut on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/VDiskFileOutStream.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"


namespace {
// Paths from the host may be written with backslashes; the file system wants slashes.
std::string OsPath(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

float Now() { return Vision::GetTimer()->GetTime(); }

// Formats into a fixed buffer of MAX_TEXT characters plus the terminator; longer texts are cut.
void FormatInto(char (&buf)[CDebugLog::MAX_TEXT + 1], const char* format, va_list args) {
  if (!format) {
    buf[0] = 0;
    return;
  }
  vsnprintf(buf, sizeof(buf), format, args);
}
}  // namespace

CDebugLog* CDebugLog::GetInstance() {
  static CDebugLog s_instance;
  return &s_instance;
}

CDebugLog::CDebugLog() {
  UserLogText().clear();
  Vision::Error.AddReportCallback(&CDebugLog::VisionCustomWarning, nullptr);
}

CDebugLog::~CDebugLog() {
  // The engine must not call back into a log that is gone.
  Vision::Error.RemoveReportCallback(&CDebugLog::VisionCustomWarning, nullptr);
}

void CDebugLog::Reset() {
  m_iNormalLogLv = 0;
  m_iCrashLogLv = 0;
  m_bCreateUserLog = false;
  m_sLogFileName.Reset();
  m_bUnuseLogFile = false;
  m_sUserExLogFileName.clear();
  m_bUserExLogCreated = false;
  CrashLogRing() = VTextRing(CRASH_LOG_SLOTS);
  UserLogText().clear();
}

VTextRing& CDebugLog::CrashLogRing() {
  static VTextRing s_ring(CRASH_LOG_SLOTS);
  return s_ring;
}

std::string& CDebugLog::UserLogText() {
  static std::string s_text;
  return s_text;
}

void CDebugLog::StoreInRing(const char* line) {
  CrashLogRing().NextSlot() = line ? line : "";
}

void CDebugLog::ShowLog(uint32_t level, const char* format, ...) {
  if (m_bUnuseLogFile) return;
  if (level > m_iNormalLogLv && level > m_iCrashLogLv) return;

  char text[MAX_TEXT + 1];
  va_list args;
  va_start(args, format);
  FormatInto(text, format, args);
  va_end(args);

  char line[MAX_TEXT + 1];
  if (level == 0)
    snprintf(line, sizeof(line), "LOGLV%2d : %.3f :: %s\r\n", (int)level, Now(), text);
  else
    snprintf(line, sizeof(line), "LOGLV%2d : %.3f :: %s", (int)level, Now(), text);

  if (level <= m_iCrashLogLv) StoreInRing(line);
  if (level <= m_iNormalLogLv) Vision::Error.SystemMessage(line);
}

BOOL CDebugLog::VisionCustomWarning(const char* text, VisApiMessageType_e type, void*) {
  if (type == VIS_MESSAGETYPE_SYSTEM) return TRUE;
  StoreInRing(text);
  return TRUE;
}

void CDebugLog::CreateLogFile() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  m_sLogFileName.Format("GameLog_%d_%02d_%02d_%02d_%02d_%02d.txt", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                        st.wSecond);
  Vision::Error.SetupOutput(true, false, true, false, true, false, m_sLogFileName.AsChar());
}

void CDebugLog::DeleteLogFile(const char* folder) {
  // A path that does not fit is never cut, so no other file can be emptied by mistake.
  if (!folder) return;
  char path[260];
  int n = snprintf(path, sizeof(path), "%s\\%s", folder, m_sLogFileName.AsChar());
  if (n < 0 || n > 259) return;
  if (!m_sLogFileName.IsEmpty()) {
    if (IVFileOutStream* out = VDiskFileOutStream::Create(OsPath(path).c_str())) out->Close();
  }
  // The ring keeps its 500 slots and its write index; only the texts go.
  CrashLogRing().Clear();
}

bool CDebugLog::CreateCrashLogFile(const char* path) {
  if (!path) return false;
  IVFileOutStream* out = VDiskFileOutStream::Create(OsPath(path).c_str());
  if (!out) return false;
  // Oldest first; empty slots are skipped.
  std::string text;
  CrashLogRing().ForEachText([&text](const std::string& s) {
    text += s;
    text += '\n';
  });
  if (!text.empty()) out->Write(text.data(), text.size());
  return out->Close();
}

void CDebugLog::WriteUserLog(const char* format, ...) {
  if (!m_bCreateUserLog) return;
  char text[MAX_TEXT + 1];
  va_list args;
  va_start(args, format);
  FormatInto(text, format, args);
  va_end(args);
  char line[MAX_TEXT + 1];
  snprintf(line, sizeof(line), "(%.3f) : %s\r\n", Now(), text);
  UserLogText() += line;
}

bool CDebugLog::CreateUserLogFile(const char* path) {
  IVFileOutStream* out = VDiskFileOutStream::Create(OsPath(path ? path : "DR.log").c_str());
  if (!out) return false;
  const std::string& text = UserLogText();
  if (!text.empty()) out->Write(text.data(), text.size());
  return out->Close();
}

bool CDebugLog::CreateUserExLogFile() {
  if (m_bUserExLogCreated) return false;
  SYSTEMTIME st;
  GetLocalTime(&st);
  char name[260];
  snprintf(name, sizeof(name), "UserLog_%d_%02d_%02d_%02d_%02d_%02d.log", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond);
  // The name is kept only once its file is made: a refused name (a folder, FIFO or
  // read-only file of the name) receives no later lines.
  IVFileOutStream* out = VDiskFileOutStream::Create(name);
  if (!out) return false;
  static const char kHeader[] = "[User Log]\n";
  out->Write(kHeader, sizeof(kHeader) - 1);
  if (!out->Close()) return false;
  m_sUserExLogFileName = name;
  m_bUserExLogCreated = true;
  return true;
}

void CDebugLog::ShowUserExLog(const char* format, ...) {
  char text[MAX_TEXT + 1];
  va_list args;
  va_start(args, format);
  FormatInto(text, format, args);
  va_end(args);
  char line[MAX_TEXT + 1];
  snprintf(line, sizeof(line), "%.03f\t %s\n", Now(), text);
  if (m_sUserExLogFileName.empty()) return;
  IVFileOutStream* out = VDiskFileOutStream::Append(m_sUserExLogFileName.c_str());
  if (!out) return;
  out->Write(line, strlen(line));
  out->Close();
}
