/*
 * Loads, parses and saves XML through TinyXML and moves typed values between element attributes
 * and variables. Loading runs from ReadFile through ParseTerminated to ParseText, where
 * NestingScanner walks the raw text and too deep a nesting is refused before TinyXML builds a
 * tree. The Exchange functions share one direction flag: with bWrite they format the value into
 * the attribute, without it they parse the attribute into the value, and they return false on
 * failure. MakeWritableText is a separate step that the Exchange functions do not call, so a
 * caller who needs its filtering runs it first.
 */
#include "Base/XMLHelper.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Base/VStringUtil.h"

namespace {
const char* Attr(TiXmlElement* pElem, const char* attrib) {
  return (pElem && attrib) ? pElem->Attribute(attrib) : nullptr;
}
// An empty attribute name is refused as well as a null one, so a write cannot create an attribute
// without a name.
bool CanWrite(TiXmlElement* pElem, const char* attrib) { return pElem && attrib && *attrib; }

// Parses a terminated text; bytes after an embedded NUL are not read.
bool ParseTerminated(TiXmlDocument& doc, const char* text, const char* name) {
  XMLHelper::ParseText(doc, text);
  if (doc.Error()) {
    VBaseLog::Warning("XML file '%s' could not be parsed: %s (line %d, column %d)", name ? name : "", doc.ErrorDesc(),
                      doc.ErrorRow(), doc.ErrorCol());
    return false;
  }
  // Text that holds only a comment, for example, parses without an error but has no element to
  // work on, so it counts as a failure too.
  if (!doc.RootElement()) {
    VBaseLog::Warning("XML file '%s' could not be parsed: no root element (line 1, column 1)", name ? name : "");
    return false;
  }
  return true;
}

// The reading rules of TinyXML that decide where its markup begins and ends.
class NestingScanner {
 public:
  explicit NestingScanner(const char* text) : m_pStart(text ? text : ""), m_p(m_pStart) {}

  // The deepest nesting, or limit + 1 once it passes limit (or a declaration is ambiguous).
  int Scan(int limit, int* pLine) {
    // Trace of "<a><b/></a>": a raises depth to 1, b raises it to 2, the "/>" takes it back to 1
    // and "</a>" to 0. The result is 2, because an empty element still counts as a level of its
    // own.
    int depth = 0, deepest = 0;
    while ((m_p = strchr(m_p, '<')) != nullptr) {
      const char next = m_p[1];
      if (next == '?' && StartsWith("<?xml", true)) {
        // The scan does not know which encoding mode will be used, so it measures the declaration
        // under both rules. With a byte-order mark directly before version=">", the plain rule
        // ends at the quoted ">" while the skipping rule reads on past the quotes. The markup
        // after that would differ by mode, so the text is refused.
        const char* plain = DeclarationEnd(m_p + 5, false);
        const char* skipping = DeclarationEnd(m_p + 5, true);
        if (plain != skipping) return Refuse(limit, pLine);
        m_p = plain;
      } else if (next == '!' && StartsWith("<!--", false)) {
        // The search starts behind the opening "<!--", so its own dashes cannot serve as part of
        // the closing "-->".
        SkipPast(m_p + 4, "-->");
      } else if (next == '!' && StartsWith("<![CDATA[", false)) {
        SkipPast(m_p + 9, "]]>");
      } else if (next == '/') {
        // An end tag closes the element whose content it ends (outside every element it is skipped).
        if (depth > 0) --depth;
        // The name in the end tag is not compared with the open element. The guard above keeps a
        // stray end tag from taking depth below zero, which would hide levels opened later.
        SkipPast(m_p + 2, ">");
      } else if (next == '!' || !StartsName((unsigned char)next)) {
        // Covers what is neither a comment, CDATA, an XML declaration nor an element, such as a
        // DOCTYPE or another "<?" instruction. It adds no level.
        SkipPast(m_p + 1, ">");
      } else {
        if (++depth > deepest) deepest = depth;
        // Must run before StartTag moves m_p, so that Refuse reports the line of the element that
        // went too deep. Stopping here also spares scanning the rest of the text.
        if (deepest > limit) return Refuse(limit, pLine);
        if (!StartTag()) --depth;  // "<name .../>" holds nothing
      }
      // Null means the markup ran to the end of the text; the strchr in the loop condition must
      // not be given it.
      if (!m_p) break;
    }
    return deepest;
  }

 private:
  static bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  // TinyXML takes every byte from 127 up for a letter.
  static bool IsLetter(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool StartsName(unsigned char c) { return IsLetter(c) || c == '_'; }
  static bool InName(unsigned char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
  }
  // The byte-order marks and non-characters TinyXML's UTF-8 mode skips with white space.
  static bool IsMark(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    // The bytes are tested in order and the test stops at the first mismatch, so a terminator
    // after 0xEF is not read past.
    return u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
  }

  // The line of a position (counted only when it is asked for).
  int Line(const char* at) const {
    // Lines count from 1, and only line feeds before the position add to the number.
    int line = 1;
    for (const char* p = m_pStart; p < at && (p = static_cast<const char*>(memchr(p, '\n', (size_t)(at - p)))) != nullptr; ++p) ++line;
    return line;
  }
  int Refuse(int limit, int* pLine) {
    if (pLine) *pLine = Line(m_p);
    // The result is above the limit whatever the reason, so callers need a single comparison to
    // detect a refusal.
    return limit + 1;
  }
  bool StartsWith(const char* tag, bool ignoreCase) const {
    for (size_t i = 0; tag[i]; ++i) {
      unsigned char c = (unsigned char)m_p[i];
      if (!c) return false;
      // Only the text is lowered, so a tag compared with ignoreCase must be given in lower case.
      if (ignoreCase && c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
      if (c != (unsigned char)tag[i]) return false;
    }
    return true;
  }
  // Moves past the first `end` from `from` on (to the end of the text, null, when there is none).
  void SkipPast(const char* from, const char* end) {
    const size_t n = strlen(end);
    for (const char* p = from; (p = strchr(p, end[0])) != nullptr; ++p)
      if (strncmp(p, end, n) == 0) {
        m_p = p + n;
        return;
      }
    m_p = nullptr;
  }
  // Inside a start tag (at "<"): a quote runs to its partner, "/>" ends an empty element,
  // ">" ends the tag. True when the element has content.
  bool StartTag() {
    // The bytes that matter inside a tag: its end, quotes, "/" and ">".
    static const struct StopBytes {
      bool m_b[256] = {};
      // The terminator is among the stop bytes; without it the skipping loop in StartTag would run
      // off the end of the text.
      StopBytes() { m_b[0] = m_b[(unsigned char)'"'] = m_b[(unsigned char)'\''] = m_b[(unsigned char)'/'] = m_b[(unsigned char)'>'] = true; }
    } s_stop;
    for (const char* p = m_p + 1;; ++p) {
      while (!s_stop.m_b[(unsigned char)*p]) ++p;
      switch (*p) {
        case '\0':
          m_p = nullptr;
          return true;
        case '"':
        case '\'': {
          // A ">" or "/>" inside quotes does not end the tag, so <a b="/>"> is read as an element
          // with content. A quote without a partner swallows the rest of the text.
          const char* close = strchr(p + 1, *p);
          if (!close) {
            m_p = nullptr;
            return true;
          }
          p = close;
          break;
        }
        case '/':
          if (p[1] == '>') {
            m_p = p + 2;
            return false;
          }
          // A "/" that is not followed by ">" has no meaning here and the scan goes on behind it.
          break;
        case '>':
          m_p = p + 1;
          return true;
        default:
          break;
      }
    }
  }
  // Where TinyXML ends a declaration read from p (after "<?xml"): at the first ">" that
  // is not inside the quoted value of its version, encoding or standalone attribute.
  // Its UTF-8 mode skips byte-order marks with the white space, its other modes do not.
  static const char* DeclarationEnd(const char* p, bool skipMarks) {
    auto skipSpace = [skipMarks](const char* q) {
      for (;;) {
        if (skipMarks && IsMark(q)) q += 3;
        else if (IsSpace((unsigned char)*q)) ++q;
        else return q;
      }
    };
    // For ' version="1.0"?>' the loop skips the space, the name, the "=" and the quoted value,
    // then takes "?" as a plain word and returns the position after ">". If the text ends first,
    // the result points at the terminator, and the next search in Scan finds nothing.
    while (*p) {
      if (*p == '>') return p + 1;
      p = skipSpace(p);
      if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
        while (InName((unsigned char)*p)) ++p;
        p = skipSpace(p);
        if (*p != '=') return p;  // TinyXML stops reading here
        p = skipSpace(p + 1);
        if (*p == '"' || *p == '\'') {
          const char quote = *p++;
          while (*p && *p != quote) ++p;
          if (*p) ++p;
        } else {
          while (*p && !IsSpace((unsigned char)*p) && *p != '/' && *p != '>') {
            if (*p == '"' || *p == '\'') return p;  // TinyXML stops reading here
            ++p;
          }
        }
      } else {
        while (*p && *p != '>' && !IsSpace((unsigned char)*p)) ++p;
      }
    }
    return p;
  }
  static bool StartsWithNoCase(const char* p, const char* word) {
    for (size_t i = 0; word[i]; ++i) {
      unsigned char c = (unsigned char)p[i];
      if (c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
      if (c != (unsigned char)word[i]) return false;
    }
    return true;
  }

  const char* m_pStart;
  const char* m_p;
};
}  // namespace

namespace {
// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), 0 when there is none.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  // Returns 3 for E2 82 AC if at least three bytes are left, and 0 if only two are. Lead bytes 80
  // to C1 and F5 to FF match no branch and are rejected.
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t extra;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    // The narrowed ranges reject overlong forms (after E0 and F0), UTF-16 surrogates (after ED)
    // and code points above U+10FFFF (after F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left <= extra) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t k = 2; k <= extra; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  return extra + 1;
}
}  // namespace

bool XMLHelper::IsWellFormedUtf8(const char* text, size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    // Eight plain ASCII bytes at a time.
    uint64_t block;
    // A set top bit in any of the eight bytes makes the masked value non-zero and sends the
    // position to the sequence check. memcpy is used because p + i need not be aligned for a
    // 64-bit read.
    if (length - i >= 8 && (memcpy(&block, p + i, 8), (block & 0x8080808080808080ull) == 0)) {
      i += 8;
      continue;
    }
    const size_t n = Utf8SequenceLength(p + i, length - i);
    if (!n) return false;
    i += n;
  }
  return true;
}

// Copies text to out without malformed UTF-8, control characters other than tab, line feed and
// carriage return, and the code points U+FFFE and U+FFFF. Returns the number of bytes dropped. A
// non-zero replacement is written once per dropped byte, so the length stays the same: "a", 0x01,
// "b" with '?' gives "a?b" and returns 1. The text must not lie inside out, which is cleared
// first.
size_t XMLHelper::MakeWritableText(const char* text, std::string& out, char replacement) {
  out.clear();
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const size_t length = strlen(text);
  out.reserve(length);
  size_t dropped = 0;
  auto drop = [&](size_t bytes) {
    dropped += bytes;
    if (replacement) out.append(bytes, replacement);
  };
  for (size_t i = 0; i < length;) {
    const unsigned char c = p[i];
    const size_t n = Utf8SequenceLength(p + i, length - i);
    if (n == 0) {
      // Only one byte is given up, so a valid sequence that starts right after a broken one is
      // kept.
      drop(1);
      ++i;
    } else if (n == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      drop(1);
      ++i;
    } else if (n == 3 && c == 0xEF && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) {
      drop(3);
      i += 3;
    } else {
      out.append(text + i, n);
      i += n;
    }
  }
  return dropped;
}

// Accepts ASCII names only, which is narrower than the scanner's InName: "_a1" passes, while "1a"
// and names with bytes above 127 fail.
bool XMLHelper::IsXmlName(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    if (!letter && (p == text || !other)) return false;
  }
  return true;
}

int XMLHelper::GetNestingDepth(const char* text, int limit, int* pLine) { return NestingScanner(text).Scan(limit, pLine); }

void XMLHelper::ParseText(TiXmlDocument& doc, const char* text, int encoding) {
  // The old content and error go first, so a refused text leaves an empty document with an error
  // set rather than the previous tree.
  doc.Clear();
  doc.ClearError();
  if (!text) text = "";
  int line = 0;
  // TinyXML parses nested elements by recursion, so the depth has to be bounded before Parse is
  // called; otherwise very deep text could exhaust the stack.
  if (GetNestingDepth(text, MAX_NESTING_DEPTH, &line) > MAX_NESTING_DEPTH) {
    VBaseLog::Warning("XML text nested deeper than %d elements (line %d) is refused", MAX_NESTING_DEPTH, line);
    doc.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return;
  }
  // The requested encoding is used only for well-formed UTF-8. Other text is read in the legacy
  // mode, which takes each byte as a character.
  TiXmlEncoding enc = IsWellFormedUtf8(text, strlen(text)) ? (TiXmlEncoding)encoding : TIXML_ENCODING_LEGACY;
  doc.Parse(text, nullptr, enc);
}

bool XMLHelper::ParseDocument(TiXmlDocument& doc, const char* text, size_t length, const char* name) {
  // TinyXML needs a terminated text.
  std::string copy(text ? text : "", text ? length : 0);
  return ParseTerminated(doc, copy.c_str(), name);
}

bool XMLHelper::ReadFile(const char* path, std::string& text) {
  if (!VFileAccessManager::GetInstance().ReadAll(path, text)) {
    VBaseLog::Warning("XML file '%s' not found", path ? path : "");
    return false;
  }
  return true;
}

bool XMLHelper::LoadDocument(TiXmlDocument& doc, const char* path) {
  // The file is read once into a terminated text and parsed from there.
  std::string text;
  // When the file cannot be read, parsing is skipped and doc keeps its previous content.
  return ReadFile(path, text) && ParseTerminated(doc, text.c_str(), path);
}

bool XMLHelper::SaveDocument(const TiXmlDocument& doc, const char* path) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  if (!VFileAccessManager::GetInstance().WriteAll(path, printer.CStr(), printer.Size())) {
    VBaseLog::Warning("XML file '%s' could not be written", path ? path : "");
    return false;
  }
  return true;
}

// Returns the first child element of that name, even if there are several. InsertEndChild stores a
// copy of the temporary element, so the returned pointer belongs to pParent and must not be
// deleted by the caller.
TiXmlElement* XMLHelper::SubNode(TiXmlElement* pParent, const char* name, bool bCreate) {
  if (!pParent || !name || !*name) return nullptr;
  if (TiXmlElement* e = pParent->FirstChildElement(name)) return e;
  if (!bCreate) return nullptr;
  return pParent->InsertEndChild(TiXmlElement(name))->ToElement();
}

bool XMLHelper::Exchange_Int(TiXmlElement* pElem, const char* attrib, int& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%d", value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseInt(t, value);
}

bool XMLHelper::Exchange_UInt(TiXmlElement* pElem, const char* attrib, unsigned int& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%u", value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseUInt(t, value);
}

bool XMLHelper::Exchange_Float(TiXmlElement* pElem, const char* attrib, float& value, bool bWrite) {
  if (bWrite) {
    // Infinity and NaN are refused before the attribute is touched, so an earlier value stays in
    // place.
    if (!CanWrite(pElem, attrib) || !std::isfinite(value)) return false;
    pElem->SetAttribute(attrib, VStringUtil::FormatFloat(value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseFloat(t, value);
}

bool XMLHelper::Exchange_Bool(TiXmlElement* pElem, const char* attrib, bool& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, value ? "true" : "false");
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseBool(t, value);
}

bool XMLHelper::Exchange_String(TiXmlElement* pElem, const char* attrib, char* pBuffer, int bufferSize, bool bWrite) {
  if (!pBuffer || bufferSize <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    // The buffer may be full without a terminator, so the length is bounded by bufferSize and the
    // copy supplies the terminator.
    pElem->SetAttribute(attrib, std::string(pBuffer, strnlen(pBuffer, (size_t)bufferSize)).c_str());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  size_t n = strlen(t);
  // Text that does not fit is refused, not cut. With bufferSize 4, "abc" is copied with its
  // terminator, while "abcd" returns false and leaves the buffer as it was.
  if (n >= (size_t)bufferSize) return false;
  memcpy(pBuffer, t, n + 1);
  return true;
}

bool XMLHelper::Exchange_String(TiXmlElement* pElem, const char* attrib, std::string& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    // SetAttribute receives a C string here, so a value with an embedded NUL is written only up to
    // it.
    pElem->SetAttribute(attrib, value.c_str());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  value = t;
  return true;
}

bool XMLHelper::Exchange_VString(TiXmlElement* pElem, const char* attrib, VString& value, bool bWrite) {
  return Exchange_String(pElem, attrib, value.str(), bWrite);
}

bool XMLHelper::Exchange_Floats(TiXmlElement* pElem, const char* attrib, float* pValues, int count, bool bWrite) {
  if (!pValues || count <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    VString text;
    for (int i = 0; i < count; ++i) {
      // The attribute is set only after the whole list is built, so one non-finite number prevents
      // the write and leaves no partial list behind.
      if (!std::isfinite(pValues[i])) return false;
      if (i) text += ",";
      text += VStringUtil::FormatFloat(pValues[i]);
    }
    pElem->SetAttribute(attrib, text.AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseFloatList(t, ",", pValues, count);
}

bool XMLHelper::Exchange_Ints(TiXmlElement* pElem, const char* attrib, int* pValues, int count, bool bWrite) {
  if (!pValues || count <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    // The values 3, -1 and 20 become "3,-1,20", the same comma-separated form that the reading
    // branch parses.
    VString text;
    for (int i = 0; i < count; ++i) {
      if (i) text += ",";
      text += VString::Formatted("%d", pValues[i]);
    }
    pElem->SetAttribute(attrib, text.AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseIntList(t, ",", pValues, count);
}

bool XMLHelper::Exchange_Vec3(TiXmlElement* pElem, const char* attrib, hkvVec3& value, bool bWrite) {
  // The work is done on a copy in both directions, so a failed read leaves value unchanged. After
  // a write, value is set to the numbers it already had.
  float f[3] = {value.x, value.y, value.z};
  if (!Exchange_Floats(pElem, attrib, f, 3, bWrite)) return false;
  value.set(f[0], f[1], f[2]);
  return true;
}

bool XMLHelper::Exchange_Color(TiXmlElement* pElem, const char* attrib, VColorRef& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%d,%d,%d,%d", value.r, value.g, value.b, value.a).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  // The preset 255 serves as alpha when the text holds only three numbers: "10,20,30" fails as a
  // list of four, then parses as three and gives 10, 20, 30, 255.
  int c[4] = {0, 0, 0, 255};
  if (!VStringUtil::ParseIntList(t, ",", c, 4) && !VStringUtil::ParseIntList(t, ",", c, 3)) return false;
  // The range is checked before the casts, since 256 would wrap to 0 in a uint8_t. One component
  // out of range rejects the whole colour and value stays unchanged.
  for (int v : c)
    if (v < 0 || v > 255) return false;
  value = VColorRef((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2], (uint8_t)c[3]);
  return true;
}
