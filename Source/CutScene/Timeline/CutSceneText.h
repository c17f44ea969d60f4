// Texts of the cut-scene files and the editor's records: numbers read the way the
// C run-time's atoi and atof read them (the leading number, 0 when there is none;
// always in the C locale), and texts written to XML as well-formed character data.
#pragma once

#include "Base/VString.h"

class TiXmlElement;

class V_EXPORT CutSceneText {
 public:
  // Leading blanks, a sign and the digits that follow; 0 without digits; values
  // beyond the int range stop at its ends.
  static int ToInt(const char* text);
  // The leading decimal number (0 without one) into value; a number that is not
  // finite (inf, nan, out of range) is refused and value stays as it was.
  static void ToFloat(const char* text, float& value);
  // The text with every byte that XML 1.0 cannot carry replaced by '?': control
  // characters other than tab, line feed and carriage return, bytes that are not
  // well-formed UTF-8, and the non-characters U+FFFE and U+FFFF.
  static VString MakeXmlSafe(const char* text);
  // Reads or writes one text attribute; a written text is made XML-safe first.
  static bool ExchangeText(TiXmlElement* pElement, const char* attribute, VString& value, bool bWrite);
};
