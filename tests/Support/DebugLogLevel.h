// The plug-in's debug log at another normal level for a while: the level found when the
// object is made comes back when it goes. A fixture holds one as a member and sets the
// level in its SetUp; a test may hold one of its own.
#pragma once

#include <cstdint>

#include "Plugin/CDebugLog.h"

class DebugLogLevelScope {
 public:
  DebugLogLevelScope() : m_iFound(CDebugLog::GetInstance()->GetNormalLogLv()) {}
  explicit DebugLogLevelScope(uint32_t level) : DebugLogLevelScope() { Set(level); }
  ~DebugLogLevelScope() { CDebugLog::GetInstance()->SetNormalLogLv(m_iFound); }
  DebugLogLevelScope(const DebugLogLevelScope&) = delete;
  DebugLogLevelScope& operator=(const DebugLogLevelScope&) = delete;

  void Set(uint32_t level) { CDebugLog::GetInstance()->SetNormalLogLv(level); }

 private:
  uint32_t m_iFound;
};
