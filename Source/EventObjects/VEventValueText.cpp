/*
 * Converts between value texts and numbers, vectors or fixed character fields. The parsers share
 * one path: a null text is refused, surrounding blanks are trimmed, and the remaining range must
 * be consumed completely by the conversion. An output is written only on success, so a caller's
 * default survives a bad text. Formatting goes the other way and gives text that the float parsers
 * read back.
 */
#include "EventObjects/VEventValueText.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

#include "Base/hkvMath.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without surrounding blanks.
void Trim(const char* szText, const char*& first, const char*& last) {
  first = szText;
  last = szText + strlen(szText);
  while (first < last && IsBlank(*first)) ++first;
  while (last > first && IsBlank(last[-1])) --last;
}

// from_chars accepts no leading plus sign, so one is skipped first. An empty range fails, and so
// does "12a", where the conversion stops before the end.
bool ParseInt64(const char* first, const char* last, int64_t& out) {
  if (first < last && *first == '+') ++first;
  if (first == last) return false;
  auto res = std::from_chars(first, last, out);
  return res.ec == std::errc() && res.ptr == last;
}

// Whether the three-letter lower-case word occurs in [first, last), letter case ignored.
bool ContainsNoCase(const char* first, const char* last, const char word[4]) {
  for (const char* p = first; last - p >= 3; ++p)
    if (tolower((unsigned char)p[0]) == word[0] && tolower((unsigned char)p[1]) == word[1] &&
        tolower((unsigned char)p[2]) == word[2])
      return true;
  return false;
}

VEventValueText::eParseResult ParseFloatRange(const char* first, const char* last, float& out) {
  if (first < last && *first == '+') ++first;
  if (first == last) return VEventValueText::PARSE_NOT_A_NUMBER;
  // from_chars would take "inf" and "nan" as values. Looking for the words first also reports a
  // form such as "1.#INF" as not finite rather than as no number.
  if (ContainsNoCase(first, last, "inf") || ContainsNoCase(first, last, "nan")) return VEventValueText::PARSE_NOT_FINITE;
  float value = 0.0f;
  auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
    // Beyond the float range is not finite; a tiny number is just zero.
    double d = 0.0;
    // The float conversion reports too large and too small with the same error, so a double tells
    // them apart: "1e-50" is below 1 and becomes 0, while "1e40" is not finite.
    auto resd = std::from_chars(first, last, d, std::chars_format::general);
    if (resd.ec == std::errc() && std::fabs(d) < 1.0) { out = 0.0f; return VEventValueText::PARSE_OK; }
    return VEventValueText::PARSE_NOT_FINITE;
  }
  if (res.ec != std::errc() || res.ptr != last) return VEventValueText::PARSE_NOT_A_NUMBER;
  if (!std::isfinite(value)) return VEventValueText::PARSE_NOT_FINITE;
  out = value;
  return VEventValueText::PARSE_OK;
}
}  // namespace

bool VEventValueText::ParseInt(const char* szText, int32_t& iOut) {
  if (!szText) return false;
  const char *first, *last;
  Trim(szText, first, last);
  int64_t value = 0;
  if (!ParseInt64(first, last, value)) return false;
  // The 64-bit value makes an overflow visible before the cast: "2147483648" is refused instead of
  // wrapping to a negative number.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
  iOut = (int32_t)value;
  return true;
}

bool VEventValueText::ParseUInt(const char* szText, uint32_t& uiOut) {
  if (!szText) return false;
  const char *first, *last;
  Trim(szText, first, last);
  int64_t value = 0;
  if (!ParseInt64(first, last, value)) return false;
  // The lower bound is that of int32, so "-1" passes and the cast turns it into 4294967295.
  if (value < std::numeric_limits<int32_t>::min() || value > (int64_t)std::numeric_limits<uint32_t>::max()) return false;
  uiOut = (uint32_t)value;
  return true;
}

VEventValueText::eParseResult VEventValueText::ParseFloatEx(const char* szText, float& fOut) {
  if (!szText) return PARSE_NOT_A_NUMBER;
  const char *first, *last;
  Trim(szText, first, last);
  return ParseFloatRange(first, last, fOut);
}

bool VEventValueText::ParseBool(const char* szText, bool& bOut) {
  if (!szText) return false;
  const char *first, *last;
  Trim(szText, first, last);
  std::string t(first, last);
  if (strcasecmp(t.c_str(), "TRUE") == 0 || t == "1") { bOut = true; return true; }
  if (strcasecmp(t.c_str(), "FALSE") == 0 || t == "0") { bOut = false; return true; }
  return false;
}

VEventValueText::eParseResult VEventValueText::ParseVec3Ex(const char* szText, hkvVec3& vOut) {
  if (!szText) return PARSE_NOT_A_NUMBER;
  const char *first, *last;
  Trim(szText, first, last);
  float parts[3] = {0, 0, 0};
  eParseResult result = PARSE_OK;
  for (int i = 0; i < 3; ++i) {
    const char* end = first;
    while (end < last && *end != ',' && *end != '/') ++end;
    // "1,2" runs out of text at the second part and "1,2,3,4" still has a separator at the third;
    // both are refused.
    if ((i < 2) != (end < last)) return PARSE_NOT_A_NUMBER;  // exactly two separators
    const char *a = first, *b = end;
    while (a < b && IsBlank(*a)) ++a;
    while (b > a && IsBlank(b[-1])) --b;
    eParseResult part = ParseFloatRange(a, b, parts[i]);
    if (part == PARSE_NOT_A_NUMBER) return part;
    // The loop goes on, because a later part that is no number outranks this result: "inf,x,1"
    // gives PARSE_NOT_A_NUMBER.
    if (part == PARSE_NOT_FINITE) result = part;
    first = end + 1;
  }
  if (result == PARSE_OK) vOut.set(parts[0], parts[1], parts[2]);
  return result;
}

std::string VEventValueText::FormatFloat(float fValue) {
  // Fixed notation, as few digits as read back to the same float.
  char buffer[128];
  auto res = std::to_chars(buffer, buffer + sizeof(buffer), fValue, std::chars_format::fixed);
  if (res.ec != std::errc()) res = std::to_chars(buffer, buffer + sizeof(buffer), fValue);
  std::string text(buffer, res.ptr);
  // A whole number comes out of to_chars without a point, so "1" becomes "1.0"; infinities and NaN
  // get no suffix.
  if (std::isfinite(fValue) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string VEventValueText::FormatVec3(const hkvVec3& v, char cSeparator) {
  std::string text = FormatFloat(v.x);
  text += cSeparator;
  text += FormatFloat(v.y);
  text += cSeparator;
  text += FormatFloat(v.z);
  return text;
}

bool VEventValueText::CopyText(char* szDest, int iDestSize, const char* szSrc) {
  if (!szDest || iDestSize <= 0) return false;
  memset(szDest, 0, (size_t)iDestSize);
  if (!szSrc) return true;
  // One byte is kept back for the terminating zero, which the fill above has already written.
  size_t limit = (size_t)(iDestSize - 1 < MAX_TEXT_LENGTH ? iDestSize - 1 : MAX_TEXT_LENGTH);
  size_t length = strlen(szSrc);
  if (length <= limit) {
    memcpy(szDest, szSrc, length);
    return true;
  }
  // The byte at the cut is the first one dropped; if it continues a character, the lead byte must
  // go too. With 4 bytes for "abé" (61 62 C3 A9) the cut moves from 3 to 2 and "ab" is stored.
  size_t cut = limit;
  // Step back over continuation bytes so that no character is split.
  while (cut > 0 && ((unsigned char)szSrc[cut] & 0xC0) == 0x80) --cut;
  memcpy(szDest, szSrc, cut);
  return false;
}
