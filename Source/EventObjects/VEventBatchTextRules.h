// How the engine's XML layer (TinyXML) reads the pieces of a batch text that the
// one-pass batch reader reads itself: its white space, the byte-order mark, the
// declaration and the entity and character references in values. The one-pass reader
// reads a text only where these rules say TinyXML reads it the same way; the rules
// answer false wherever TinyXML could read it otherwise (or stop with an error), and the
// text is then left to TinyXML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VEventBatchTextRules {

// TinyXML's white space (isspace in the C locale: space, tab, line feed, vertical tab,
// form feed, carriage return).
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The UTF-8 byte-order mark at p (three readable bytes).
inline bool IsByteOrderMark(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
}

// Whether the text starts with the prefix, its ASCII letters in any case (the prefix
// is lower case).
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// TinyXML's UTF-8 form of a character number: one to four bytes, nothing from 0x200000 on.
void AppendUtf8(uint64_t ucs, std::string& out);

// TinyXML's reading of the references in a run of text [b, e) that ends at its
// delimiter (the closing quote of an attribute value): "&amp;", "&lt;", "&gt;",
// "&quot;" and "&apos;" become their character; "&#N;" and "&#xH;" become the number's
// UTF-8 bytes in UTF-8 mode (bUtf8) and its low byte otherwise (with TinyXML's
// arithmetic); an "&" that starts none of them is dropped. With `out` the decoded text
// is appended. False when TinyXML would stop with an error there or look for the ";" of
// a character reference past the delimiter.
bool ReadReferences(const char* b, const char* e, bool bUtf8, std::string* out);

// A declaration at p (which starts "<?xml" in any case) as TinyXML reads it alike:
// version, encoding and standalone attributes with quoted plain values, each after
// white space, then "?>", all before `end`. On success p moves past it and
// bDeclaresUtf8 tells whether it leads TinyXML into its UTF-8 mode (no encoding, or one
// that begins with "UTF-8" or "UTF8" in any case).
bool ReadXmlDeclaration(const char*& p, const char* end, bool& bDeclaresUtf8);

}  // namespace VEventBatchTextRules
