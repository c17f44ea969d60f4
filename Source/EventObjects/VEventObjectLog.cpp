/*
 * Formats each message into a fixed 4096-byte buffer, appends it to one shared list that drops its
 * oldest line once it holds 500, and echoes it with its level to stderr; longer messages are cut.
 */
#include "EventObjects/VEventObjectLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::vector<std::string>& Lines() {
  static std::vector<std::string> s_lines;
  return s_lines;
}
}  // namespace

namespace VEventObjectLog {
void Show(unsigned long level, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::vector<std::string>& lines = Lines();
  if (lines.size() >= 500) lines.erase(lines.begin());
  lines.emplace_back(buffer);
  fprintf(stderr, "LOGLV%2lu :: %s\n", level, buffer);
}

const std::vector<std::string>& GetLines() { return Lines(); }
void Clear() { Lines().clear(); }
}  // namespace VEventObjectLog
