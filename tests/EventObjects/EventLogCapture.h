// Lets a test see what the event-object code wrote to the log.
#pragma once

#include <string>
#include <vector>

#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

class EventLogCapture {
 public:
  EventLogCapture() {
    CDebugLog::GetInstance()->SetNormalLogLv(2);
    Vision::Error.ClearRecords();
  }
  const std::vector<std::string>& Lines() const { return Vision::Error.GetSystemMessages(); }
  void Clear() { Vision::Error.ClearRecords(); }
  bool Contains(const char* text) const {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};
