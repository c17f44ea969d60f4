/*
 * Scans pieces of a batch text from raw bytes and gives up with false at the first form it cannot
 * settle. ReadReferences copies runs of plain text and hands character numbers to AppendUtf8 in
 * UTF-8 mode; ReadXmlDeclaration walks the attributes and judges the encoding through
 * StartsWithNoCase. Nothing is kept between calls.
 */
#include "EventObjects/VEventBatchTextRules.h"

#include <cstdint>
#include <cstring>

namespace VEventBatchTextRules {

// Only the text's letter is lowered, so a capital in the prefix could never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void AppendUtf8(uint64_t ucs, std::string& out) {
  static const unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  const int length = ucs < 0x80 ? 1 : ucs < 0x800 ? 2 : ucs < 0x10000 ? 3 : ucs < 0x200000 ? 4 : 0;
  char bytes[4];
  // Filled from the last byte back, six bits each, with the top two bits forced to 10. For 0xE9
  // the length is 2: the last byte is 0xA9, 3 remains, and the mark 0xC0 makes the first byte
  // 0xC3.
  for (int i = length - 1; i > 0; --i) {
    bytes[i] = (char)((ucs | 0x80) & 0xBF);
    ucs >>= 6;
  }
  if (length) bytes[0] = (char)(ucs | kFirstByteMark[length]);
  out.append(bytes, (size_t)length);
}

// On false, out may already hold the text decoded before the failing reference.
bool ReadReferences(const char* b, const char* e, bool bUtf8, std::string* out) {
  static const struct {
    const char* m_szText;
    size_t m_iLength;
    char m_cValue;
  } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  const char* p = b;
  while (p < e) {
    const char* amp = static_cast<const char*>(memchr(p, '&', (size_t)(e - p)));
    if (!amp) amp = e;
    if (out) out->append(p, (size_t)(amp - p));
    p = amp;
    if (p == e) break;
    if (e - p >= 2 && p[1] == '#') {
      if (e - p < 3) return false;
      const bool hex = p[2] == 'x';
      const char* from = p + (hex ? 3 : 2);
      const char* semicolon = from < e ? static_cast<const char*>(memchr(from, ';', (size_t)(e - from))) : nullptr;
      if (!semicolon) return false;
      // The digits are read from the ";" back to the nearest "x" or "#".
      uint64_t ucs = 0;
      uint32_t mult = 1;
      // The "x" or "#" stops the walk, so "&#;" has no digits and gives 0. In "&#x41;" the 1 adds
      // 1 and the 4 adds 16 * 4, together 65. The product and mult wrap at 32 bits, while the sum
      // is 64 bits wide.
      for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        uint32_t digit;
        if (*q >= '0' && *q <= '9') digit = (uint32_t)(*q - '0');
        else if (hex && *q >= 'a' && *q <= 'f') digit = (uint32_t)(*q - 'a' + 10);
        else if (hex && *q >= 'A' && *q <= 'F') digit = (uint32_t)(*q - 'A' + 10);
        else return false;
        ucs += (uint32_t)(mult * digit);
        mult *= hex ? 16u : 10u;
      }
      if (out) {
        if (bUtf8) AppendUtf8(ucs, *out);
        else out->push_back((char)ucs);
      }
      p = semicolon + 1;
      continue;
    }
    ++p;  // an "&" that starts no reference is dropped
    // Names match in exact case; without a match the text after the "&" is copied on, so "&foo;"
    // becomes "foo;".
    for (const auto& entity : kEntities) {
      if ((size_t)(e - amp) < entity.m_iLength || memcmp(amp, entity.m_szText, entity.m_iLength) != 0) continue;
      if (out) out->push_back(entity.m_cValue);
      p = amp + entity.m_iLength;
      break;
    }
  }
  return true;
}

bool ReadXmlDeclaration(const char*& p, const char* end, bool& bDeclaresUtf8) {
  const char* q = p + 5;
  std::string_view encoding;
  for (;;) {
    const char* before = q;
    while (q < end && IsSpace(*q)) ++q;
    if (end - q >= 2 && q[0] == '?' && q[1] == '>') break;
    // An attribute must follow white space; "?>" is tested first because it needs none.
    if (q == before) return false;
    const char* name = q;
    while (q < end && *q >= 'a' && *q <= 'z') ++q;
    const std::string_view attribute(name, (size_t)(q - name));
    if (attribute != "version" && attribute != "encoding" && attribute != "standalone") return false;
    while (q < end && IsSpace(*q)) ++q;
    if (q == end || *q != '=') return false;
    ++q;
    while (q < end && IsSpace(*q)) ++q;
    if (q == end || (*q != '"' && *q != '\'')) return false;
    const char quote = *q++;
    const char* value = q;
    for (; q < end && *q != quote; ++q)
      if (*q == '&' || *q == '<' || *q == '>' || *q == '\0' || (unsigned char)*q >= 0x80) return false;
    if (q == end) return false;
    if (attribute == "encoding") encoding = std::string_view(value, (size_t)(q - value));
    ++q;
  }
  // p and bDeclaresUtf8 are set only here, so a failed read leaves both as they were.
  p = q + 2;
  bDeclaresUtf8 = encoding.empty() || StartsWithNoCase(encoding, "utf-8") || StartsWithNoCase(encoding, "utf8");
  return true;
}

}  // namespace VEventBatchTextRules
