// The engine's animation manager (Vision::Animations): the table of event strings.
//
// Every text used as an animation event gets one id for the process's lifetime:
// its index in the table with bit 31 set (the first text gets 0x80000000, the next
// 0x80000001, ...). Numbered events (ids without bit 31, such as the end event a
// control is given by code) have no text.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Base/VString.h"

class VISION_APIFUNC VisAnimManager_cl {
 public:
  static constexpr unsigned int EVENT_STRING_BIT = 0x80000000u;
  // The table holds at most this many texts; further texts are refused.
  static constexpr int MAX_EVENT_STRINGS = 0x10000;

  VisAnimManager_cl() = default;
  VisAnimManager_cl(const VisAnimManager_cl&) = delete;
  VisAnimManager_cl& operator=(const VisAnimManager_cl&) = delete;

  // The id of the text (entered when new; the same text always answers the same
  // id). 0 for a null or empty text and when the table is full (warning written).
  int RegisterEvent(const char* text);
  // The text of the table entry index id with bit 31 cleared; null when there is none.
  const char* GetEventString(int id) const;
  int GetEventStringCount() const { return (int)m_Strings.size(); }
  // Whether the id names a text of the table (the end event of a sequence, -1, does not).
  static bool IsStringEvent(int id) { return id != -1 && ((unsigned int)id & EVENT_STRING_BIT) != 0; }

  // The one-byte flag that code sets around the instantiation of a prefab
  // (recorded: the headless manager does nothing else with it).
  void SetInstantiating(bool b) { m_bInstantiating = b; }
  bool IsInstantiating() const { return m_bInstantiating; }

 private:
  std::vector<VString> m_Strings;
  std::unordered_map<std::string, int> m_Index;
  bool m_bInstantiating = false;
};

namespace Vision {
VISION_APIFUNC extern VisAnimManager_cl Animations;
}  // namespace Vision
