// Reading what the library logged, for the character tests.
#pragma once

#include <string>
#include <vector>

#include "Base/VTrace.h"

// Every log line written so far, oldest first.
inline std::vector<std::string> LoggedLines() { return VTrace::GetLines("log"); }
inline bool LogContains(const std::string& text) {
  for (const std::string& l : LoggedLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
inline void ClearLog() { VTrace::Clear(); }
