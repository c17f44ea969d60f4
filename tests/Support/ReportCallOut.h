// A host that hears the engine's reports for the length of a scope: warnings and errors
// (a report callback) and system messages such as the plug-in's log lines (the output
// listener). Its action runs at the texts that hold a given part, at most a given number
// of times. Hearing a text is a call out: what an operation has in hand across it, it
// holds itself.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "Support/OutputListenerScope.h"
#include "Vision/Vision.h"

class ReportCallOut {
 public:
  // An empty part matches every text.
  explicit ReportCallOut(std::function<void()> action, std::string part = "", int times = 1)
      : m_Action(std::move(action)), m_sPart(std::move(part)), m_iLeft(times) {
    Vision::Error.AddReportCallback(&ReportCallOut::Reported, this);
  }
  ~ReportCallOut() { Vision::Error.RemoveReportCallback(&ReportCallOut::Reported, this); }
  ReportCallOut(const ReportCallOut&) = delete;
  ReportCallOut& operator=(const ReportCallOut&) = delete;

  // How many times the action ran.
  int Runs() const { return m_iRuns; }

 private:
  void Hear(const char* text) {
    if (m_iLeft <= 0 || (text && std::string(text).find(m_sPart) == std::string::npos)) return;
    --m_iLeft;
    ++m_iRuns;
    m_Action();
  }
  static BOOL Reported(const char* text, VisApiMessageType_e, void* self) {
    static_cast<ReportCallOut*>(self)->Hear(text);
    return TRUE;
  }
  // The listener sees warnings too (before the report callbacks): only system messages here.
  static void Output(void* self, VisApiMessageType_e type, const char* text) {
    if (type == VIS_MESSAGETYPE_SYSTEM) static_cast<ReportCallOut*>(self)->Hear(text);
  }

  std::function<void()> m_Action;
  std::string m_sPart;
  int m_iLeft;
  int m_iRuns = 0;
  OutputListenerScope m_Listening{&ReportCallOut::Output, this};
};
