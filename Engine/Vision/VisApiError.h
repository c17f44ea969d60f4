// The engine's error object: warnings, report callbacks, system messages and
// the log output set-up.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Base/VBase.h"
#include "Base/VReentrantList.h"
#include "Base/VRefCounter.h"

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
  ~VisError_cl();
  VisError_cl(const VisError_cl&) = delete;
  VisError_cl& operator=(const VisError_cl&) = delete;

  // Report callbacks see every warning and error (and system messages with type 0).
  // A report calls the callbacks added when it starts and still added at their turn: one
  // removed by an earlier callback of the same report is not called (nor is its user data
  // touched), one added meanwhile is called from the next report on. A callback's
  // exception is contained where the engine calls it (see GetContainedThrowCount): the
  // other callbacks are still called, and whoever wrote the line goes on.
  void AddReportCallback(VisReportCallback_t fn, void* userData = nullptr);
  void RemoveReportCallback(VisReportCallback_t fn, void* userData = nullptr);
  int GetReportCallbackCount() const { return m_Callbacks.GetCount(); }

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

  // What went out, for tests and the sample host: of each kind the newest MAX_RECORDS
  // texts, oldest first, each cut to its first MAX_RECORD_TEXT characters (a session logs
  // without end; the log file and the output listener get every text whole).
  static constexpr int MAX_RECORDS = 4096;
  static constexpr int MAX_RECORD_TEXT = 4095;
  const std::vector<std::string>& GetSystemMessages() const { return m_SystemMessages.GetTexts(); }
  const std::vector<std::string>& GetWarnings() const { return m_Warnings.GetTexts(); }
  const std::vector<std::string>& GetFatalErrors() const { return m_FatalErrors.GetTexts(); }
  // How many of each kind went out since the last ClearRecords, those no longer kept included.
  size_t GetSystemMessageCount() const { return m_SystemMessages.GetTotal(); }
  size_t GetWarningCount() const { return m_Warnings.GetTotal(); }
  size_t GetFatalErrorCount() const { return m_FatalErrors.GetTotal(); }
  // The one reset of the records: every text and count goes.
  void ClearRecords();
  // Echo system messages to stdout.
  void SetEcho(bool echo) { m_bEcho = echo; }
  // Sees every system message, warning and fatal error as it goes out (the sample host's
  // timeline). An exception it throws is contained where the engine calls it, as a report
  // callback's is: a line may come from a destructor or a C callback, which cannot pass one on.
  typedef void (*OutputListener)(VisApiMessageType_e type, const char* text);
  void SetOutputListener(OutputListener listener) { m_pListener = listener; }
  OutputListener GetOutputListener() const { return m_pListener; }

  // How many exceptions of the output listener and the report callbacks (and of the other
  // listeners of lines: Base/VNoThrow.h) were contained since the last ClearRecords. Each is
  // kept in the warning records ("... threw: ... (contained ...)") and written to stderr,
  // but not sent to the listener or the callbacks again.
  size_t GetContainedThrowCount() const { return m_iContainedThrows; }
  // Records a contained exception's text and counts it (Base/VNoThrow.h, ContainCurrent).
  void RecordContainedThrow(const char* text) noexcept;

 private:
  void Report(const char* text, VisApiMessageType_e type);
  // The host's listener hears the line (the call out's mark made inside, so that an
  // exception of the mark is contained too).
  void CallListener(VisApiMessageType_e type, const char* text);
  // A report under way, on the stack of Report; the innermost is linked to the ones it runs
  // inside. Its object's destruction (by a callback) marks every one of them.
  struct ReportLife {
    bool m_bAlive;
    ReportLife* m_pOuter;
  };
  // Calls a host's callback or listener; its exception is contained here: recorded and
  // counted (while this object lives) and written to stderr.
  template <class F>
  void ContainCall(const ReportLife& life, const char* szWho, F&& call) noexcept;
  void Emit(VisApiMessageType_e type, const char* format, va_list args);
  // A report callback as added; the list holds a reference, and a report one more on the
  // entry it is calling.
  struct Entry : VRefCounter {
    Entry(VisReportCallback_t f, void* u) : fn(f), userData(u) {}
    VisReportCallback_t fn;
    void* userData;
  };
  typedef std::pair<uintptr_t, uintptr_t> EntryKey;  // the function's and the user data's addresses
  static EntryKey KeyOf(VisReportCallback_t fn, void* userData) {
    return {reinterpret_cast<uintptr_t>(fn), reinterpret_cast<uintptr_t>(userData)};
  }

  // One kind's records: a ring of the newest MAX_RECORDS texts. Until it is full a text is
  // appended; then each takes the place of the oldest and keeps that place's memory, so a
  // text no longer than those before it allocates nothing. Asking for the texts puts them
  // back in age order where they are (a rotation of the places, which allocates nothing).
  class VISION_APIFUNC Records {
   public:
    void Add(const char* text);
    const std::vector<std::string>& GetTexts() const;
    size_t GetTotal() const { return m_iTotal; }

   private:
    mutable std::vector<std::string> m_Texts;
    mutable size_t m_iOldest = 0;  // once full: the place of the oldest text, the next to be replaced
    size_t m_iTotal = 0;           // texts added, those replaced included
  };

  VReentrantList<Entry, VSmartPtr<Entry>> m_Callbacks;  // call order
  std::map<EntryKey, Entry*> m_CallbackIndex;           // the listed entry of a function and user data
  Records m_SystemMessages, m_Warnings, m_FatalErrors;
  std::string m_OutputFile;
  bool m_bOutputSwitches[6] = {};
  bool m_bEcho = false;
  OutputListener m_pListener = nullptr;
  size_t m_iContainedThrows = 0;
  ReportLife* m_pReports = nullptr;
};
