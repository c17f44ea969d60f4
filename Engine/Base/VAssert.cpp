/*
 * Formats each failed assertion into one line, keeps it in a process-wide list that grows until
 * ClearReports, and passes it on as a warning.
 */
#include "Base/VAssert.h"

#include <cstdio>

#include "Base/VBaseLog.h"

namespace {
std::vector<std::string>& Reports() {
  static std::vector<std::string> s;
  return s;
}
}  // namespace

bool VAssertHandler::Report(const char* source, int line, const char* condition, const char* message) {
  char text[512];
  // Longer texts are cut to 511 characters plus the terminator.
  snprintf(text, sizeof(text), "Assertion failed in %s(%d): %s: %s", source ? source : "", line, condition ? condition : "",
           message ? message : "");
  Reports().push_back(text);
  VBaseLog::Warning("%s", text);
  return false;
}

const std::vector<std::string>& VAssertHandler::GetReports() { return Reports(); }

void VAssertHandler::ClearReports() { Reports().clear(); }
