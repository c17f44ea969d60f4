// Warnings of the engine base library. The base library has no log of its own:
// it reports through one replaceable handler. By default a warning goes to stderr
// as "[Base] warning: <text>"; the engine core installs its own handler at start-up
// (SetHandler) so the lines reach the engine log, and restores the previous one at
// shut-down. Tests install a handler to see the lines. An exception the handler throws is
// contained where the warning is written (Base/VNoThrow.h): a warning may come from a destructor.
#pragma once

#include <cstdarg>

#include "Base/VBase.h"

class VBASE_IMPEXP VBaseLog {
 public:
  // Receives one finished line without a trailing newline.
  typedef void (*WarningHandler)(const char* text);

  static void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void WarningArgs(const char* format, va_list args);

  // Installs a handler (null restores the stderr default); returns the previous one.
  static WarningHandler SetHandler(WarningHandler handler);
  static WarningHandler GetHandler();
  static void DefaultHandler(const char* text);
};
