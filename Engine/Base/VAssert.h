// The engine's assertion handler. An assertion that fails is reported through the
// base library's warning ("Assertion failed in <source>(<line>): <condition>: <message>")
// and kept in a list that tests and hosts read; the program goes on.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

class VBASE_IMPEXP VAssertHandler {
 public:
  // Reports one failed assertion; returns false (the condition's value).
  static bool Report(const char* source, int line, const char* condition, const char* message);
  static const std::vector<std::string>& GetReports();
  static void ClearReports();
};

// Reports when the condition fails, with the caller's source name and line.
#define VASSERT_AT(cond, source, line, message) \
  ((cond) ? true : VAssertHandler::Report((source), (line), #cond, (message)))
