#include "Vision/VisApiError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/VDiskFileOutStream.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VThreadedTask.h"

VisError_cl::VisError_cl() = default;

namespace {
// Whether a line goes out to someone: the host's listener, or in the sanitizer tree the
// sweeps, which hear every line as a listener would (Base/VDispatch.h).
bool IsHeard(VisError_cl::OutputListener listener) {
#ifdef QV_CALL_OUT_SWEEP
  if (VCallOutSweep::GetHook()) return true;
#endif
  return listener != nullptr;
}
}  // namespace

void VisError_cl::AddReportCallback(VisReportCallback_t fn, void* userData) {
  if (!fn) return;
  const EntryKey key = KeyOf(fn, userData);
  if (m_CallbackIndex.count(key)) return;
  Entry* e = new Entry(fn, userData);
  m_Callbacks.Add(e);  // the list's reference keeps it
  m_CallbackIndex.emplace(key, e);
}

void VisError_cl::RemoveReportCallback(VisReportCallback_t fn, void* userData) {
  auto it = m_CallbackIndex.find(KeyOf(fn, userData));
  if (it == m_CallbackIndex.end()) return;
  Entry* e = it->second;
  m_CallbackIndex.erase(it);
  m_Callbacks.Remove(e);  // a report calling it holds it until the call returns
}

void VisError_cl::Report(const char* text, VisApiMessageType_e type) {
  // The walk holds the entry it is calling; a callback that destroys this object ends the
  // report there, touching nothing of it again. A callback's exception is contained at its
  // call, and the next callbacks are called: the line may come from a destructor.
  ReportLife life{true, m_pReports};
  m_pReports = &life;
  const VOnExit endOfReport([&] {
    if (life.m_bAlive) m_pReports = life.m_pOuter;
  });
  ContainCall(life, "A report callback", [&] {
    m_Callbacks.ForEach([&](Entry* e) {
      ContainCall(life, "A report callback", [&] {
        VDispatchScope call;  // each callback's own call out
        e->fn(text, type, e->userData);
      });
    });
  });
}

VisError_cl::~VisError_cl() {
  for (ReportLife* r = m_pReports; r; r = r->m_pOuter) r->m_bAlive = false;
}

template <class F>
void VisError_cl::ContainCall(const ReportLife& life, const char* szWho, F&& call) noexcept {
  try {
    call();
  } catch (...) {
    char line[1024];
    snprintf(line, sizeof(line), "%s threw: %s (contained where the engine called it)", szWho, VNoThrow::CurrentText());
    fprintf(stderr, "[contained] %s\n", line);
    if (life.m_bAlive) RecordContainedThrow(line);  // not once a callback destroyed this object
  }
}

void VisError_cl::CallListener(VisApiMessageType_e type, const char* text) {
  const ReportLife life{true, nullptr};  // the listener may not destroy the error object
  ContainCall(life, "The output listener", [&] {
    VDispatchScope call;  // the host's listener
    if (m_pListener) m_pListener(type, text);
  });
}

void VisError_cl::RecordContainedThrow(const char* text) noexcept {
  ++m_iContainedThrows;
  try {
    m_Warnings.Add(text ? text : "");
  } catch (...) {
  }
}

void VisError_cl::Records::Add(const char* text) {
  const size_t n = strnlen(text, MAX_RECORD_TEXT);
  if (m_Texts.size() < (size_t)MAX_RECORDS) {
    m_Texts.emplace_back(text, n);
  } else {
    m_Texts[m_iOldest].assign(text, n);
    if (++m_iOldest == m_Texts.size()) m_iOldest = 0;
  }
  ++m_iTotal;
}

const std::vector<std::string>& VisError_cl::Records::GetTexts() const {
  if (m_iOldest) {
    std::rotate(m_Texts.begin(), m_Texts.begin() + (std::ptrdiff_t)m_iOldest, m_Texts.end());
    m_iOldest = 0;
  }
  return m_Texts;
}

void VisError_cl::Emit(VisApiMessageType_e type, const char* format, va_list args) {
  char buf[4096];
  vsnprintf(buf, sizeof(buf), format ? format : "", args);
  // Output of a worker thread's task goes out on the main thread, when the task is waited for.
  if (VThreadManager::IsWorkerThread()) {
    std::string text = buf;
    VThreadManager::HoldForMainThread([this, type, text] {
      if (type == VIS_MESSAGETYPE_FATAL) FatalError("%s", text.c_str());
      else Warning("%s", text.c_str());
    });
    return;
  }
  bool fatal = type == VIS_MESSAGETYPE_FATAL;
  (fatal ? m_FatalErrors : m_Warnings).Add(buf);
  if (m_bEcho) printf("  [%s] %s\n", fatal ? "fatal" : "warning", buf);
  if (IsHeard(m_pListener)) CallListener(type, buf);
  Report(buf, type);
}

void VisError_cl::Warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(VIS_MESSAGETYPE_WARNING, format, args);
  va_end(args);
}

void VisError_cl::FatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(VIS_MESSAGETYPE_FATAL, format, args);
  va_end(args);
}

void VisError_cl::SystemMessage(const char* text) {
  if (VThreadManager::IsWorkerThread()) {
    std::string held = text ? text : "";
    VThreadManager::HoldForMainThread([this, held] { SystemMessage(held.c_str()); });
    return;
  }
  const char* t = text ? text : "";
  m_SystemMessages.Add(t);
  if (m_bEcho) printf("  [log] %s\n", t);
  if (IsHeard(m_pListener)) CallListener(VIS_MESSAGETYPE_SYSTEM, t);
  if (!m_OutputFile.empty()) {
    if (IVFileOutStream* out = VDiskFileOutStream::Append(m_OutputFile.c_str())) {
      const size_t n = strlen(t);
      out->Write(t, n);
      if (n == 0 || t[n - 1] != '\n') out->Write("\n", 1);
      out->Close();
    }
  }
}

void VisError_cl::SetupOutput(bool b1, bool b2, bool b3, bool b4, bool b5, bool b6, const char* fileName) {
  bool s[6] = {b1, b2, b3, b4, b5, b6};
  std::copy(s, s + 6, m_bOutputSwitches);
  m_OutputFile = fileName ? fileName : "";
}

void VisError_cl::ClearRecords() {
  m_SystemMessages = Records();
  m_Warnings = Records();
  m_FatalErrors = Records();
  m_iContainedThrows = 0;
}
