#include "Vision/VisApiError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/VDiskFileOutStream.h"
#include "Base/VThreadedTask.h"

VisError_cl::VisError_cl() = default;

void VisError_cl::AddReportCallback(VisReportCallback_t fn, void* userData) {
  if (!fn) return;
  for (const Entry& e : m_Callbacks)
    if (e.fn == fn && e.userData == userData) return;
  m_Callbacks.push_back({fn, userData});
}

void VisError_cl::RemoveReportCallback(VisReportCallback_t fn, void* userData) {
  m_Callbacks.erase(std::remove_if(m_Callbacks.begin(), m_Callbacks.end(),
                                   [&](const Entry& e) { return e.fn == fn && e.userData == userData; }),
                    m_Callbacks.end());
}

void VisError_cl::Report(const char* text, VisApiMessageType_e type) {
  std::vector<Entry> snapshot = m_Callbacks;
  for (const Entry& e : snapshot) e.fn(text, type, e.userData);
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
  (fatal ? m_FatalErrors : m_Warnings).push_back(buf);
  if (m_bEcho) printf("  [%s] %s\n", fatal ? "fatal" : "warning", buf);
  if (m_pListener) m_pListener(type, buf);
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
  m_SystemMessages.push_back(t);
  if (m_bEcho) printf("  [log] %s\n", t);
  if (m_pListener) m_pListener(VIS_MESSAGETYPE_SYSTEM, t);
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
  m_SystemMessages.clear();
  m_Warnings.clear();
  m_FatalErrors.clear();
}
