// The engine's error object: warnings, report callbacks, system messages and
// the log output set-up.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "Base/VBase.h"

enum VisApiMessageType_e {
  VIS_MESSAGETYPE_SYSTEM = 0,   // plain system message: not a report
  VIS_MESSAGETYPE_WARNING = 1,
  VIS_MESSAGETYPE_ERROR = 2,
  VIS_MESSAGETYPE_FATAL = 3,
};

typedef BOOL (*VisReportCallback_t)(const char* text, VisApiMessageType_e type, void* userData);

class VISION_APIFUNC VisError_cl {
 public:
  VisError_cl();

  // Report callbacks see every warning and error (and system messages with type 0).
  void AddReportCallback(VisReportCallback_t fn, void* userData = nullptr);
  void RemoveReportCallback(VisReportCallback_t fn, void* userData = nullptr);
  int GetReportCallbackCount() const { return (int)m_Callbacks.size(); }

  void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A fatal error is recorded and reported; the headless engine does not abort.
  void FatalError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The engine's system-message output: the text goes to the log output as it is.
  void SystemMessage(const char* text);

  // Routes the engine log output; the six switches are stored as given and the
  // output is appended to the named file from then on (null: no file).
  void SetupOutput(bool b1, bool b2, bool b3, bool b4, bool b5, bool b6, const char* fileName);
  const char* GetOutputFileName() const { return m_OutputFile.c_str(); }
  const bool* GetOutputSwitches() const { return m_bOutputSwitches; }

  // What went out, for tests and the sample host.
  const std::vector<std::string>& GetSystemMessages() const { return m_SystemMessages; }
  const std::vector<std::string>& GetWarnings() const { return m_Warnings; }
  const std::vector<std::string>& GetFatalErrors() const { return m_FatalErrors; }
  void ClearRecords();
  // Echo system messages to stdout.
  void SetEcho(bool echo) { m_bEcho = echo; }
  // Sees every system message, warning and fatal error as it goes out (the sample host's timeline).
  typedef void (*OutputListener)(VisApiMessageType_e type, const char* text);
  void SetOutputListener(OutputListener listener) { m_pListener = listener; }

 private:
  void Report(const char* text, VisApiMessageType_e type);
  void Emit(VisApiMessageType_e type, const char* format, va_list args);
  struct Entry {
    VisReportCallback_t fn;
    void* userData;
  };
  std::vector<Entry> m_Callbacks;
  std::vector<std::string> m_SystemMessages, m_Warnings, m_FatalErrors;
  std::string m_OutputFile;
  bool m_bOutputSwitches[6] = {};
  bool m_bEcho = false;
  OutputListener m_pListener = nullptr;
};
