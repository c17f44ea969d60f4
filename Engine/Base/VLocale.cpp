/*
 * Keeps one atomic code page for the process and converts or measures narrow text by whichever
 * code page the caller passes. Conversion decodes one code point at a time, strictly for UTF-8 and
 * ASCII only for the rest, and appends it as UTF-16. Cutting walks from the start of the text by
 * character length, because a byte in the middle does not tell where its character began.
 */
#include "Base/VLocale.h"

#include <atomic>

namespace {
std::atomic<int> g_iCodePage{VLocale::CP_UTF8};

bool IsDoubleByteLead(int codePage, unsigned char c) {
  switch (codePage) {
    case VLocale::CP_JAPANESE:
      return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case VLocale::CP_KOREAN:
    case 936:
    case 950:
      return c >= 0x81 && c <= 0xFE;
    default:
      return false;
  }
}

// Length of a well-formed UTF-8 sequence at text (0 when it is not one).
size_t Utf8Length(const unsigned char* s, size_t left, char32_t* cp) {
  const unsigned char c = s[0];
  size_t n;
  char32_t v;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07;
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a sequence cut short by the end of the text
  // is refused.
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  // Refuses overlong forms, values above 0x10FFFF and surrogates: E0 80 80 has valid lead and
  // continuation bytes but decodes to 0, below 0x800.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}
}  // namespace

int VLocale::GetCurrentCodePage() { return g_iCodePage.load(); }
void VLocale::SetCurrentCodePage(int codePage) { g_iCodePage.store(codePage); }

bool VLocale::VMultiByteToWideChar(int codePage, const char* text, std::u16string& out) {
  out.clear();
  if (!text) return true;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t left = 0;
  while (s[left]) ++left;
  while (*s) {
    char32_t cp = 0;
    if (codePage == CP_UTF8) {
      const size_t n = Utf8Length(s, left, &cp);
      if (n == 0) {
        out.clear();
        return false;
      }
      s += n, left -= n;
    } else {
      if (*s >= 0x80) {  // no tables: only the ASCII part of a code page converts
        out.clear();
        return false;
      }
      cp = *s++, --left;
    }
    // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back((char16_t)(0xD800 + (cp >> 10)));
      out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back((char16_t)cp);
    }
  }
  return true;
}

size_t VLocale::GetCharLength(int codePage, const char* text, size_t left) {
  if (!text || left == 0 || !*text) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = 1;
  if (codePage == CP_UTF8) {
    const unsigned char c = s[0];
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // The continuation bytes must be there for the lead to count as one character.
    for (size_t i = 1; i < n; ++i)
      if (i >= left || (s[i] & 0xC0) != 0x80) return i;
    return n;
  }
  if (IsDoubleByteLead(codePage, s[0])) n = 2;
  return n < left ? n : left;
}

size_t VLocale::CutLength(int codePage, const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  size_t pos = 0;
  while (pos < maxBytes) {
    const size_t n = GetCharLength(codePage, text + pos, length - pos);
    // A length of 0 (a terminator before the end) would loop forever. With maxBytes 4, UTF-8
    // characters of 1, 2 and 2 bytes stop at 3.
    if (n == 0 || pos + n > maxBytes) break;
    pos += n;
  }
  return pos;
}
