#include "Base/VStringUtil.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
std::string_view TrimView(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

std::string_view Trim(const char* text) { return text ? TrimView(text) : std::string_view(); }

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

bool ParseDoubleView(std::string_view s, double& value) {
  s = SkipPlus(s);
  if (s.empty()) return false;
  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Whether a text that is no number names one that is not ("1.#INF", "-1.#QNAN").
bool NamesInfinityOrNaN(std::string_view s) {
  for (size_t i = 0; i + 3 <= s.size(); ++i)
    if (strncasecmp(s.data() + i, "inf", 3) == 0 || strncasecmp(s.data() + i, "nan", 3) == 0) return true;
  return false;
}

// The whole text a plain decimal; false (the value untouched) for any other text.
bool ParsePlainDecimal(std::string_view s, float& value) {
  float v;
  if (VStringUtil::ScanPlainDecimal<true>(s.data(), s.data() + s.size(), v) != s.data() + s.size()) return false;
  value = v;
  return true;
}

// The lists most texts hold ("12.5,-3,0.25"): exactly `count` plain decimals between
// single separators, nothing else, read in one pass. False (the values untouched) for
// any other text, which the general reading then takes.
bool ParsePlainDecimalList(const char* text, const char* separators, float* values, int count) {
  if (!text || count > 16) return false;
  // A separator is none of the bytes of a number (then a part ends at the first byte
  // that is not, and that byte must be a separator).
  for (const char* c = separators; *c; ++c)
    if ((*c >= '0' && *c <= '9') || *c == '.' || *c == '-') return false;
  float v[16];
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    p = VStringUtil::ScanPlainDecimal<false>(p, nullptr, v[i]);
    if (!p) return false;
    if (i + 1 == count) break;
    if (!*p) return false;
    const char* c = separators;
    while (*c && *c != *p) ++c;
    if (!*c) return false;
    ++p;
  }
  if (*p) return false;
  for (int i = 0; i < count; ++i) values[i] = v[i];
  return true;
}

VStringUtil::NumberResult ParseFloatView(std::string_view s, float& value) {
  s = SkipPlus(s);
  if (s.empty()) return VStringUtil::NUMBER_INVALID;
  if (ParsePlainDecimal(s, value)) return VStringUtil::NUMBER_OK;
  const char* end = s.data() + s.size();
  float v = 0.0f;
  auto r = std::from_chars(s.data(), end, v, std::chars_format::general);
  if (r.ptr != end) return NamesInfinityOrNaN(s) ? VStringUtil::NUMBER_NOT_FINITE : VStringUtil::NUMBER_INVALID;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the float range is not finite; a number too small for a float is zero.
    double d = 0.0;
    auto rd = std::from_chars(s.data(), end, d, std::chars_format::general);
    if (rd.ec != std::errc() || std::fabs(d) >= 1.0) return VStringUtil::NUMBER_NOT_FINITE;
    value = std::signbit(d) ? -0.0f : 0.0f;
    return VStringUtil::NUMBER_OK;
  }
  if (r.ec != std::errc()) return VStringUtil::NUMBER_INVALID;
  if (!std::isfinite(v)) return VStringUtil::NUMBER_NOT_FINITE;
  value = v;
  return VStringUtil::NUMBER_OK;
}

// Calls part(index, text) for each part of text between separators; false when the
// number of parts is not count (the parts are not visited then).
template <class F>
bool ForEachPart(const char* text, const char* separators, int count, F part) {
  std::string_view s(text ? text : "");
  // The separators as a table (the text holds no NUL).
  bool isSeparator[256] = {};
  for (const char* c = separators; *c; ++c) isSeparator[(unsigned char)*c] = true;
  int parts = 1;
  for (char c : s)
    if (isSeparator[(unsigned char)c]) ++parts;
  if (parts != count) return false;
  size_t start = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = start;
    while (end < s.size() && !isSeparator[(unsigned char)s[end]]) ++end;
    if (!part(i, TrimView(s.substr(start, end - start)))) return false;
    start = end + 1;
  }
  return true;
}

template <class T>
VString FormatReal(T value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof(buf) - 3, value);
  *r.ptr = '\0';
  if (std::isfinite(value) && !strpbrk(buf, ".e")) strcat(buf, ".0");
  return VString(buf);
}

}  // namespace

namespace {
// The plain integers most texts hold: an optional "-" and one to nine digits, nothing
// else (no value of them overflows). False for any other text, which the general reading
// then takes.
bool ParsePlainInt(const char* text, int& value) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  int v = 0, digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 9) return false;
    v = v * 10 + (*p - '0');
  }
  if (*p || !digits) return false;
  value = negative ? -v : v;
  return true;
}
}  // namespace

bool VStringUtil::ParseInt(const char* text, int& value) {
  return (text && ParsePlainInt(text, value)) || ParseWhole(text, value);
}

bool VStringUtil::ParseUInt(const char* text, unsigned int& value) {
  std::string_view s = Trim(text);
  if (!s.empty() && s[0] == '-') return false;
  return ParseWhole(text, value);
}

bool VStringUtil::ParseInt64(const char* text, int64_t& value) { return ParseWhole(text, value); }
bool VStringUtil::ParseFloat(const char* text, float& value) { return ParseFloatChecked(text, value) == NUMBER_OK; }
bool VStringUtil::ParseDouble(const char* text, double& value) { return ParseDoubleView(Trim(text), value); }

VStringUtil::NumberResult VStringUtil::ParseFloatChecked(const char* text, float& value) {
  // A whole text that is a plain decimal needs neither its length nor a trim.
  float v;
  if (text) {
    const char* stop = VStringUtil::ScanPlainDecimal<false>(text, nullptr, v);
    if (stop && !*stop) {
      value = v;
      return NUMBER_OK;
    }
  }
  return ParseFloatView(Trim(text), value);
}

bool VStringUtil::ParseBool(const char* text, bool& value) {
  // The editor's own words first.
  if (text && strcmp(text, "TRUE") == 0) {
    value = true;
    return true;
  }
  if (text && strcmp(text, "FALSE") == 0) {
    value = false;
    return true;
  }
  const std::string_view s = Trim(text);
  auto is = [&s](const char* word) { return s.size() == strlen(word) && strncasecmp(s.data(), word, s.size()) == 0; };
  static const char* const kTrue[] = {"true", "1", "yes", "on"};
  static const char* const kFalse[] = {"false", "0", "no", "off"};
  for (const char* t : kTrue)
    if (is(t)) { value = true; return true; }
  for (const char* f : kFalse)
    if (is(f)) { value = false; return true; }
  return false;
}

VString VStringUtil::FormatFloat(float value) { return FormatReal(value); }

bool VStringUtil::ParseFloatList(const char* text, const char* separators, float* values, int count) {
  return ParseFloatListChecked(text, separators, values, count) == NUMBER_OK;
}

VStringUtil::NumberResult VStringUtil::ParseFloatListChecked(const char* text, const char* separators, float* values, int count) {
  if (!values || count <= 0 || !separators) return NUMBER_INVALID;
  if (ParsePlainDecimalList(text, separators, values, count)) return NUMBER_OK;
  // The values are written only when every part reads.
  float small[16];
  std::vector<float> large(count > 16 ? (size_t)count : 0);
  float* v = count > 16 ? large.data() : small;
  NumberResult result = NUMBER_OK;
  const bool counted = ForEachPart(text, separators, count, [&](int i, std::string_view part) {
    const NumberResult r = ParseFloatView(part, v[i]);
    if (r == NUMBER_INVALID) return false;
    if (r == NUMBER_NOT_FINITE) result = NUMBER_NOT_FINITE;
    return true;
  });
  if (!counted) return NUMBER_INVALID;
  if (result != NUMBER_OK) return result;
  for (int i = 0; i < count; ++i) values[i] = v[i];
  return NUMBER_OK;
}

bool VStringUtil::ParseIntList(const char* text, const char* separators, int* values, int count) {
  if (!values || count <= 0 || !separators) return false;
  int small[16];
  std::vector<int> large(count > 16 ? (size_t)count : 0);
  int* v = count > 16 ? large.data() : small;
  const bool ok = ForEachPart(text, separators, count, [&](int i, std::string_view part) {
    part = SkipPlus(part);
    if (part.empty()) return false;
    auto r = std::from_chars(part.data(), part.data() + part.size(), v[i], 10);
    return r.ec == std::errc() && r.ptr == part.data() + part.size();
  });
  if (!ok) return false;
  for (int i = 0; i < count; ++i) values[i] = v[i];
  return true;
}

bool VStringUtil::CopyToField(char* dest, size_t size, const char* src) {
  if (!dest || size == 0) return false;
  memset(dest, 0, size);
  if (!src) return true;
  const size_t length = strlen(src);
  if (length < size) {
    memcpy(dest, src, length);
    return true;
  }
  size_t cut = size - 1;
  // Step back over continuation bytes so that no character is split.
  while (cut > 0 && ((unsigned char)src[cut] & 0xC0) == 0x80) --cut;
  memcpy(dest, src, cut);
  return false;
}

int VStringUtil::FindWholeWord(const char* text, const char* word) {
  if (!text || !word || !*word) return -1;
  auto delimiter = [](char c) { return !(isalnum((unsigned char)c) || c == '_'); };
  const std::string s = text;
  const size_t n = strlen(word);
  for (size_t pos = s.find(word); pos != std::string::npos; pos = s.find(word, pos + 1)) {
    const bool left = pos == 0 || delimiter(s[pos - 1]) || delimiter(word[0]);
    const bool right = pos + n == s.size() || delimiter(s[pos + n]) || delimiter(word[n - 1]);
    if (left && right) return (int)pos;
  }
  return -1;
}
