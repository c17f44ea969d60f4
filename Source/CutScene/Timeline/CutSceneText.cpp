/*
 * Turns text into numbers by hand-written scanning, and cleans text before it goes into XML. ToInt
 * holds out-of-range values at the ends of int, while ToFloat leaves the caller's value alone when
 * it refuses a number.
 */
#include "CutScene/Timeline/CutSceneText.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <strings.h>

#include "Base/XMLHelper.h"

int CutSceneText::ToInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The cap is one above INT_MAX, so that -2147483648 still comes out exactly. It also keeps v
    // from overflowing on long digit runs.
    if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return (int)v;
}

void CutSceneText::ToFloat(const char* text, float& value) {
  if (!text) text = "";
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The run-time would read infinities and NaN: they are refused.
  if (strncasecmp(p, "inf", 3) == 0 || strncasecmp(p, "nan", 3) == 0) return;
  // Decimal digits, a point and an exponent make the number.
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) {
    value = 0.0f;
    return;
  }
  double d = 0.0;
  // from_chars accepts neither leading blanks nor a plus sign, hence the skipping above.
  const auto result = std::from_chars(p, p + strlen(p), d, std::chars_format::general);
  if (result.ec != std::errc()) return;  // out of range: refused
  if (negative) d = -d;
  const float f = (float)d;
  // 1e39 fits a double but not a float, so it is refused here.
  if (hkvMath::isFinite(f)) value = f;
}

VString CutSceneText::MakeXmlSafe(const char* text) {
  std::string out;
  XMLHelper::MakeWritableText(text, out, '?');
  return VString(std::move(out));
}

bool CutSceneText::ExchangeText(TiXmlElement* pElement, const char* attribute, VString& value, bool bWrite) {
  if (!bWrite) return XMLHelper::Exchange_VString(pElement, attribute, value, false);
  // Only a copy is cleaned, so saving leaves the caller's text unchanged.
  VString safe = MakeXmlSafe(value);
  return XMLHelper::Exchange_VString(pElement, attribute, safe, true);
}
