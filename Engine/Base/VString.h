// VString: the engine's text type. Never hands out a null pointer.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "Base/VBase.h"

class VBASE_IMPEXP VString {
 public:
  VString() = default;
  VString(const char* s) : m_s(s ? s : "") {}
  VString(const std::string& s) : m_s(s) {}
  VString(std::string&& s) : m_s(std::move(s)) {}
  VString(std::string_view s) : m_s(s) {}

  const char* AsChar() const { return m_s.c_str(); }
  operator const char*() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }

  bool IsEmpty() const { return m_s.empty(); }
  int GetLength() const { return (int)m_s.size(); }
  int GetLen() const { return (int)m_s.size(); }
  void Reset() { m_s.clear(); }

  // printf-style; the result replaces the text.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatArgs(const char* format, va_list args);

  int Compare(const char* other) const { return m_s.compare(other ? other : ""); }
  int CompareNoCase(const char* other) const;
  bool StartsWith(const char* prefix) const;
  bool EndsWithNoCase(const char* suffix) const;
  void ToLower();
  void ToUpper();
  void ReplaceAll(const char* what, const char* with);

  VString& operator=(const char* s) { m_s = s ? s : ""; return *this; }
  VString& operator+=(const char* s) { m_s += s ? s : ""; return *this; }
  VString& operator+=(const VString& s) { m_s += s.m_s; return *this; }
  VString& operator+=(char c) { m_s += c; return *this; }
  friend VString operator+(const VString& a, const char* b) { VString r(a); r += b; return r; }

  bool operator==(const VString& o) const { return m_s == o.m_s; }
  bool operator==(const char* o) const { return m_s == (o ? o : ""); }
  bool operator!=(const VString& o) const { return m_s != o.m_s; }
  bool operator!=(const char* o) const { return !(*this == o); }
  bool operator<(const VString& o) const { return m_s < o.m_s; }

  static VString Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

 private:
  std::string m_s;
};

// Bounded copy into a fixed buffer: always terminated; returns false when the text was cut.
VBASE_IMPEXP bool vstrncpy(char* dest, const char* src, size_t destSize);
VBASE_IMPEXP int vstricmp(const char* a, const char* b);

#include <vector>
// A list of texts the engine fills for a caller (drop-down values and the like).
typedef std::vector<VString> VStrList;
