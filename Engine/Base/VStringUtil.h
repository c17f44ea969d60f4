// Number and boolean texts, always in the C locale whatever the process locale:
// '.' is the decimal mark, no digit grouping. Leading and trailing blanks are
// allowed; anything else that does not belong to the number makes the parse fail
// and leaves the value unchanged.
#pragma once

#include <cstdint>

#include "Base/VString.h"

class VBASE_IMPEXP VStringUtil {
 public:
  // The position of word in text where it stands as a whole word: each end of the
  // match is the text's end, a delimiter (anything but a letter, digit or '_') or a
  // delimiter of the word itself. -1 when there is none.
  static int FindWholeWord(const char* text, const char* word);
  static bool ParseInt(const char* text, int& value);
  static bool ParseUInt(const char* text, unsigned int& value);  // no sign
  static bool ParseInt64(const char* text, int64_t& value);
  // Refuses infinities, NaN and values out of range.
  static bool ParseFloat(const char* text, float& value);
  // ParseFloat telling its refusals apart: a text that is no number at all, or a
  // number that is not finite ("inf", "nan", beyond the float range). A number
  // too small for a float reads as zero.
  enum NumberResult { NUMBER_OK = 0, NUMBER_INVALID, NUMBER_NOT_FINITE };
  static NumberResult ParseFloatChecked(const char* text, float& value);
  static bool ParseDouble(const char* text, double& value);
  // "true"/"false", "1"/"0", "yes"/"no", "on"/"off" in any letter case.
  static bool ParseBool(const char* text, bool& value);

  // The shortest text that reads back as the same float, with ".0" added to whole
  // numbers ("1.0", "0.25", "1e+20").
  static VString FormatFloat(float value);

  // Splits text at any of the separator characters and parses each part as a
  // float; true only when there are exactly count parts and all parse (then the
  // values are written).
  static bool ParseFloatList(const char* text, const char* separators, float* values, int count);
  // The same with ParseFloatChecked's answer: NUMBER_INVALID when the count is wrong
  // or a part is no number, else NUMBER_NOT_FINITE when a part is not finite.
  static NumberResult ParseFloatListChecked(const char* text, const char* separators, float* values, int count);
  static bool ParseIntList(const char* text, const char* separators, int* values, int count);

  // Copies a text into a fixed field of `size` bytes (zero-filled first, always
  // terminated): at most size - 1 bytes, cut before a UTF-8 character that would
  // not fit whole. False when the text was cut.
  static bool CopyToField(char* dest, size_t size, const char* src);

  // The plain decimals most texts hold ("-12.5"): digits, a point and up to ten more digits,
  // with a whole-number value of at most 2^24. Both that value and the power of ten are
  // floats exactly, so one float division gives the correctly rounded number that
  // from_chars gives. Reads from p (up to end when kBounded, else up to the first byte that
  // does not belong to such a number) and answers where the number stops, null when the
  // bytes there begin no plain decimal.
  template <bool kBounded>
  static const char* ScanPlainDecimal(const char* p, const char* end, float& value);
};

template <bool kBounded>
inline const char* VStringUtil::ScanPlainDecimal(const char* p, const char* end, float& value) {
  static constexpr float kPowersOfTen[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const auto more = [end](const char* q) { return !kBounded || q < end; };
  const bool negative = more(p) && *p == '-';
  if (negative) ++p;
  // The digits before the point, then those after it (unsigned arithmetic: a text of too
  // many digits wraps harmlessly before it is refused).
  uint32_t whole = 0;
  const char* first = p;
  for (; more(p) && (unsigned)(*p - '0') < 10u; ++p) whole = whole * 10 + (uint32_t)(*p - '0');
  const size_t digits = (size_t)(p - first);
  if (!digits) return nullptr;
  size_t decimals = 0;
  if (more(p) && *p == '.') {
    const char* fraction = ++p;
    for (; more(p) && (unsigned)(*p - '0') < 10u; ++p) whole = whole * 10 + (uint32_t)(*p - '0');
    decimals = (size_t)(p - fraction);
    if (!decimals) return nullptr;
  }
  if (digits + decimals > 9 || whole > (1u << 24)) return nullptr;
  const float v = (float)whole / kPowersOfTen[decimals];
  value = negative ? -v : v;
  return p;
}
