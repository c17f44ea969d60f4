/*
 * Implements the string's formatting, comparing and replacing on the std::string it wraps, plus
 * two free helpers for plain C strings. Both formatting entry points go through FormatArgs, which
 * measures the text before writing it. Case handling works byte by byte.
 */
#include "Base/VString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

void VString::FormatArgs(const char* format, va_list args) {
  if (!format) { m_s.clear(); return; }
  // The measuring pass uses up the list it reads, so it gets a copy and args stays fresh for the
  // second pass.
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) { m_s.clear(); return; }
  std::string out((size_t)n + 1, '\0');
  vsnprintf(out.data(), out.size(), format, args);
  out.resize((size_t)n);
  // The old text is replaced only now, so an argument may point into this string.
  m_s = std::move(out);
}

void VString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatArgs(format, args);
  va_end(args);
}

VString VString::Formatted(const char* format, ...) {
  VString r;
  va_list args;
  va_start(args, format);
  r.FormatArgs(format, args);
  va_end(args);
  return r;
}

int VString::CompareNoCase(const char* other) const { return strcasecmp(m_s.c_str(), other ? other : ""); }

bool VString::StartsWith(const char* prefix) const {
  if (!prefix) return true;
  // Searching backwards from 0 can match only at the start, so the rest is not scanned.
  return m_s.rfind(prefix, 0) == 0;
}

bool VString::EndsWithNoCase(const char* suffix) const {
  if (!suffix) return true;
  size_t n = strlen(suffix);
  if (n > m_s.size()) return false;
  return strcasecmp(m_s.c_str() + (m_s.size() - n), suffix) == 0;
}

void VString::ToLower() {
  std::transform(m_s.begin(), m_s.end(), m_s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
}

void VString::ToUpper() {
  std::transform(m_s.begin(), m_s.end(), m_s.begin(), [](unsigned char c) { return (char)std::toupper(c); });
}

void VString::ReplaceAll(const char* what, const char* with) {
  if (!what || !*what) return;
  std::string w = with ? with : "";
  size_t len = strlen(what);
  size_t pos = 0;
  while ((pos = m_s.find(what, pos)) != std::string::npos) {
    m_s.replace(pos, len, w);
    // Continues behind the inserted text, so a replacement containing the searched text ends: "a"
    // to "aa" turns "aba" into "aabaa".
    pos += w.size();
  }
}

bool vstrncpy(char* dest, const char* src, size_t destSize) {
  if (!dest || destSize == 0) return false;
  if (!src) { dest[0] = 0; return true; }
  size_t n = strlen(src);
  bool fits = n < destSize;
  // One byte stays for the terminator: "abcdef" into 4 bytes gives "abc" and false.
  size_t copy = fits ? n : destSize - 1;
  memcpy(dest, src, copy);
  dest[copy] = 0;
  return fits;
}

int vstricmp(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : ""); }
