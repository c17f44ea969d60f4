// The engine's locale: the code page that narrow texts of the game are written in
// and the conversion of such texts to UTF-16.
//
// Code page 65001 (UTF-8, the default) converts every well-formed text. The other
// code pages (932 Japanese, 949 Korean, 936, 950 and the single-byte ones) convert
// their ASCII characters; a text with any other byte does not convert (the
// stand-in carries no code-page tables), which the callers treat as a text that
// cannot be shown. Lead bytes are told for every code page.
#pragma once

#include <cstddef>
#include <string>

#include "Base/VBase.h"

class VBASE_IMPEXP VLocale {
 public:
  enum { CP_UTF8 = 65001, CP_JAPANESE = 932, CP_KOREAN = 949 };
  static int GetCurrentCodePage();
  // Sets the code page of the running engine (a test or a host's start-up).
  static void SetCurrentCodePage(int codePage);

  // Converts a narrow text of the code page into out (emptied first); false, with out
  // empty, when a byte sequence does not convert.
  static bool VMultiByteToWideChar(int codePage, const char* text, std::u16string& out);
  static bool VMultiByteToWideChar(const char* text, std::u16string& out) {
    return VMultiByteToWideChar(GetCurrentCodePage(), text, out);
  }
  // How many bytes the character at text[0] takes in the code page (1 for a byte that
  // starts no longer character; a character cut by the end of the text counts what is
  // left). 0 at the terminator.
  static size_t GetCharLength(int codePage, const char* text, size_t left);
  // The largest length up to maxBytes that does not end inside a character of the code page.
  static size_t CutLength(int codePage, const char* text, size_t length, size_t maxBytes);
};
