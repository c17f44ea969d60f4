#include "Base/VBaseLog.h"

#include <cstdio>
#include <string>

#include "Base/VNoThrow.h"
#include "Base/VString.h"
#include "Base/VThreadedTask.h"

namespace {
VBaseLog::WarningHandler g_pHandler = &VBaseLog::DefaultHandler;
}

void VBaseLog::DefaultHandler(const char* text) { fprintf(stderr, "[Base] warning: %s\n", text ? text : ""); }

void VBaseLog::WarningArgs(const char* format, va_list args) {
  VString s;
  s.FormatArgs(format, args);
  // A warning of a worker thread's task goes out on the main thread, when the task is waited for.
  if (VThreadManager::IsWorkerThread()) {
    std::string text = s.AsChar();
    VThreadManager::HoldForMainThread([text] { VBaseLog::Warning("%s", text.c_str()); });
    return;
  }
  // The handler's exception is contained here: a warning may come from a destructor.
  WarningHandler h = g_pHandler;
  VNoThrow::Contain("The base library's warning handler", [&] { (h ? h : &DefaultHandler)(s.AsChar()); });
}

void VBaseLog::Warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WarningArgs(format, args);
  va_end(args);
}

VBaseLog::WarningHandler VBaseLog::SetHandler(WarningHandler handler) {
  WarningHandler old = g_pHandler;
  g_pHandler = handler ? handler : &DefaultHandler;
  return old;
}

VBaseLog::WarningHandler VBaseLog::GetHandler() { return g_pHandler; }
