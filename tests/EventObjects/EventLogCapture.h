// Lets a test see what the event-object code wrote to the log.
#pragma once

#include <string>
#include <vector>

#include "Support/DebugLogLevel.h"
#include "Vision/Vision.h"

class EventLogCapture {
 public:
  // The log's normal level is 2 while the capture lives.
  EventLogCapture() { Vision::Error.ClearRecords(); }
  const std::vector<std::string>& Lines() const { return Vision::Error.GetSystemMessages(); }
  void Clear() { Vision::Error.ClearRecords(); }
  bool Contains(const char* text) const {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  DebugLogLevelScope m_LogLevel{2};
};
