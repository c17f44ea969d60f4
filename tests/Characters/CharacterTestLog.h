// Reading what the library logged, for the character tests: level-0 lines go
// to the engine's log output (the normal level starts at 0).
#pragma once

#include <string>
#include <vector>

#include "Vision/Vision.h"

inline std::vector<std::string> LoggedLines() { return Vision::Error.GetSystemMessages(); }
inline bool LogContains(const std::string& text) {
  for (const std::string& l : LoggedLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
inline int LogCount(const std::string& text) {
  int n = 0;
  for (const std::string& l : LoggedLines())
    if (l.find(text) != std::string::npos) ++n;
  return n;
}
inline void ClearLog() { Vision::Error.ClearRecords(); }
