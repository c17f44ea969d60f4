// The name of a voice event as a talk line or a talk group's voice holds it. Every
// write of such a name, by whatever road (a setter, a talk file, the assignment of a
// whole line, a derived class, a host writing a voice's name), is counted: whoever
// indexes lines or voices by these names tells from the count whether its index still
// holds. Making a name (a new line, a new voice) is no write: no index holds it yet.
#pragma once

#include <cstdint>

#include "Base/VString.h"

class V_EXPORT VTalkVoiceName {
 public:
  VTalkVoiceName(const char* name = "") : m_sName(name ? name : "") {}
  VTalkVoiceName(const VTalkVoiceName& other) : m_sName(other.m_sName) {}
  VTalkVoiceName& operator=(const VTalkVoiceName& other) {
    Set(other.AsChar());
    return *this;
  }
  VTalkVoiceName& operator=(const char* name) {
    Set(name);
    return *this;
  }
  operator const char*() const { return m_sName.AsChar(); }
  const char* AsChar() const { return m_sName.AsChar(); }
  const VString& GetString() const { return m_sName; }
  bool IsEmpty() const { return m_sName.IsEmpty(); }

  // Writes of any such name so far (it wraps around).
  static uint32_t GetWriteCount() { return s_uWrites; }

 private:
  void Set(const char* name);
  VString m_sName;
  static uint32_t s_uWrites;
};
