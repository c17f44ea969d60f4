// Value texts of event objects as batch files and property lists hold them.
// Numbers are parsed and written in the C locale whatever the process locale is.
#pragma once

#include <cstdint>
#include <string>

struct hkvVec3;

class VEventValueText {
 public:
  // Leading and trailing blanks are ignored; false when the text is not a number of the kind.
  static bool ParseInt(const char* szText, int32_t& iOut);
  // A decimal 0..4294967295; a negative int32 is taken as its 32-bit pattern.
  static bool ParseUInt(const char* szText, uint32_t& uiOut);
  enum eParseResult { PARSE_OK = 0, PARSE_NOT_A_NUMBER, PARSE_NOT_FINITE };
  // Infinities, NaN and numbers beyond the float range give PARSE_NOT_FINITE.
  static eParseResult ParseFloatEx(const char* szText, float& fOut);
  static eParseResult ParseVec3Ex(const char* szText, hkvVec3& vOut);
  // False also for numbers that are not finite.
  static bool ParseFloat(const char* szText, float& fOut) { return ParseFloatEx(szText, fOut) == PARSE_OK; }
  // "TRUE"/"FALSE" in any letter case, also "1"/"0".
  static bool ParseBool(const char* szText, bool& bOut);
  // Three floats separated by "," (or "/", the property system's separator).
  static bool ParseVec3(const char* szText, hkvVec3& vOut) { return ParseVec3Ex(szText, vOut) == PARSE_OK; }

  // Longest text an event object field holds.
  static constexpr int MAX_TEXT_LENGTH = 127;
  // Copies a text into a fixed field of `iDestSize` bytes (zero-filled first),
  // at most min(iDestSize - 1, 127) bytes, never splitting a UTF-8 sequence.
  // False when the text had to be cut.
  static bool CopyText(char* szDest, int iDestSize, const char* szSrc);

  // Shortest text that reads back to the same float, with at least one decimal ("1.0", "0.25").
  static std::string FormatFloat(float fValue);
  static std::string FormatVec3(const hkvVec3& v, char cSeparator);
};
