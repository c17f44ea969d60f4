#include "Base/VStringUtil.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
std::string_view Trim(const char* text) {
  if (!text) return {};
  std::string_view s(text);
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// Drops one leading '+' (from_chars takes only '-').
std::string_view SkipPlus(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') return s.substr(1);
  return s;
}

template <class T>
bool ParseWhole(const char* text, T& value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  value = v;
  return true;
}

template <class T>
bool ParseReal(const char* text, T& value) {
  std::string_view s = SkipPlus(Trim(text));
  if (s.empty()) return false;
  T v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::vector<std::string> Split(const char* text, const char* separators) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (strchr(separators, *p)) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  parts.push_back(cur);
  return parts;
}
}  // namespace

bool VStringUtil::ParseInt(const char* text, int& value) { return ParseWhole(text, value); }

bool VStringUtil::ParseUInt(const char* text, unsigned int& value) {
  std::string_view s = Trim(text);
  if (!s.empty() && s[0] == '-') return false;
  return ParseWhole(text, value);
}

bool VStringUtil::ParseInt64(const char* text, int64_t& value) { return ParseWhole(text, value); }
bool VStringUtil::ParseFloat(const char* text, float& value) { return ParseReal(text, value); }
bool VStringUtil::ParseDouble(const char* text, double& value) { return ParseReal(text, value); }

bool VStringUtil::ParseBool(const char* text, bool& value) {
  std::string s(Trim(text));
  static const char* const kTrue[] = {"true", "1", "yes", "on"};
  static const char* const kFalse[] = {"false", "0", "no", "off"};
  for (const char* t : kTrue)
    if (strcasecmp(s.c_str(), t) == 0) { value = true; return true; }
  for (const char* f : kFalse)
    if (strcasecmp(s.c_str(), f) == 0) { value = false; return true; }
  return false;
}

VString VStringUtil::FormatFloat(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf) - 3, value);
  *r.ptr = '\0';
  if (std::isfinite(value) && !strpbrk(buf, ".e")) strcat(buf, ".0");
  return VString(buf);
}

bool VStringUtil::ParseFloatList(const char* text, const char* separators, float* values, int count) {
  std::vector<std::string> parts = Split(text, separators);
  if ((int)parts.size() != count) return false;
  std::vector<float> v((size_t)count);
  for (int i = 0; i < count; ++i)
    if (!ParseFloat(parts[(size_t)i].c_str(), v[(size_t)i])) return false;
  for (int i = 0; i < count; ++i) values[i] = v[(size_t)i];
  return true;
}

bool VStringUtil::ParseIntList(const char* text, const char* separators, int* values, int count) {
  std::vector<std::string> parts = Split(text, separators);
  if ((int)parts.size() != count) return false;
  std::vector<int> v((size_t)count);
  for (int i = 0; i < count; ++i)
    if (!ParseInt(parts[(size_t)i].c_str(), v[(size_t)i])) return false;
  for (int i = 0; i < count; ++i) values[i] = v[(size_t)i];
  return true;
}
