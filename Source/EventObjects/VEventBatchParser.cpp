#include "EventObjects/VEventBatchParser.h"

#include <pugixml.hpp>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "EventObjects/VTextLineCounter.h"

namespace {
// Elements, attributes and text as they stand in the bytes; the markup whose reading
// could differ from TinyXML's is kept as nodes so that it can be seen.
constexpr unsigned int kParseOptions = pugi::parse_minimal | pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype;

// TinyXML's white space (isspace in the C locale).
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsByteOrderMark(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
}

// The byte-order mark and the two non-characters that TinyXML's UTF-8 mode steps over
// as white space (p holds a terminated text).
bool IsSkippedMark(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// TinyXML's UTF-8 form of a character number: one to four bytes, nothing from 0x200000 on.
void AppendUtf8(uint64_t ucs, std::string& out) {
  static const unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  const int length = ucs < 0x80 ? 1 : ucs < 0x800 ? 2 : ucs < 0x10000 ? 3 : ucs < 0x200000 ? 4 : 0;
  char bytes[4];
  for (int i = length - 1; i > 0; --i) {
    bytes[i] = (char)((ucs | 0x80) & 0xBF);
    ucs >>= 6;
  }
  if (length) bytes[0] = (char)(ucs | kFirstByteMark[length]);
  out.append(bytes, (size_t)length);
}

// TinyXML's reading of the references in a run of text [b, e) that ends at its
// delimiter (the closing quote of an attribute value, the "<" after a text): "&amp;",
// "&lt;", "&gt;", "&quot;" and "&apos;" become their character; "&#N;" and "&#xH;"
// become the number's UTF-8 bytes in UTF-8 mode and its low byte otherwise (with
// TinyXML's arithmetic); an "&" that starts none of them is dropped. With `out` the
// decoded text is appended. False when TinyXML would stop with an error there or look
// for the ";" of a character reference past the delimiter.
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
    for (const auto& entity : kEntities) {
      if ((size_t)(e - amp) < entity.m_iLength || memcmp(amp, entity.m_szText, entity.m_iLength) != 0) continue;
      if (out) out->push_back(entity.m_cValue);
      p = amp + entity.m_iLength;
      break;
    }
  }
  return true;
}

// A declaration as both read it: "<?xml", then version, encoding and standalone
// attributes with quoted plain values, each after white space, then "?>". p moves past
// it; bDeclaresUtf8 tells whether it leads TinyXML into its UTF-8 mode (no encoding, or
// one that begins with "UTF-8" or "UTF8").
bool ReadXmlDeclaration(const char*& p, const char* end, bool& bDeclaresUtf8) {
  const char* q = p + 5;
  std::string_view encoding;
  for (;;) {
    const char* before = q;
    while (q < end && IsSpace(*q)) ++q;
    if (end - q >= 2 && q[0] == '?' && q[1] == '>') break;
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
  p = q + 2;
  bDeclaresUtf8 = encoding.empty() || StartsWithNoCase(encoding, "utf-8") || StartsWithNoCase(encoding, "utf8");
  return true;
}

// True when two attributes of an element share a name.
bool HasRepeatedAttribute(pugi::xml_node element, std::vector<std::string_view>& names) {
  pugi::xml_attribute first = element.first_attribute();
  if (!first) return false;
  pugi::xml_attribute second = first.next_attribute();
  if (!second) return false;
  if (!second.next_attribute()) return strcmp(first.name(), second.name()) == 0;
  names.clear();
  for (pugi::xml_attribute a = first; a; a = a.next_attribute()) names.emplace_back(a.name());
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// One batch text parsed by pugixml, checked and read as TinyXML reads it. One walk over
// the parsed tree checks every node and reads each object's record as soon as its
// element closes, quietly; once the whole text is known to read alike, the records are
// entered in document order, and only the objects that held back a log line (and those
// skipped) are read again, with their lines in the log.
class BatchText : private pugi::xml_tree_walker {
 public:
  BatchText(const char* pText, size_t iLength) : m_pText(pText), m_iLength(iLength), m_Lines(pText, iLength) {}

  VEventBatchParser::eResult Parse(VEventBatchReader& reader) {
    if (!m_iLength) return VEventBatchParser::RESULT_REFUSED;
    if (!m_Doc.load_buffer(m_pText, m_iLength, kParseOptions, pugi::encoding_utf8))
      return VEventBatchParser::RESULT_REFUSED;
    const pugi::xml_node root = m_Doc.document_element();
    if (!root) return VEventBatchParser::RESULT_REFUSED;
    m_pRootName = root.name();
    m_iRootStart = (size_t)root.offset_debug() - 1;
    m_bReferences = memchr(m_pText, '&', m_iLength) != nullptr;
    if (!CheckProlog(m_pText + m_iRootStart) || !Walk(reader)) return VEventBatchParser::RESULT_UNSURE;
    return VEventBatchParser::RESULT_READ;
  }

  // Enters the records read, in document order, with the log lines of reading them.
  void Enter(VEventBatchReader& reader) {
    size_t batch = SIZE_MAX;
    for (Object& object : m_Objects) {
      if (object.m_iBatch != batch) {
        batch = object.m_iBatch;
        BeginBatch(reader, batch);
      }
      m_Values.clear();
      VEventInfoXMLReader fields;
      fields.SetLine(&m_Lines, object.m_iStart);
      if (!object.m_bHeldBack) {
        if (object.m_pRecord) reader.Enter(std::move(object.m_pRecord), fields);
        else reader.SkipObject(object.m_Node.name(), object.m_iType, fields);
        continue;
      }
      // Read again, now with its log lines.
      int type = -1;
      std::unique_ptr<VEventObjectInfo> record = reader.CreateRecord(Value(object.m_szTypeText), type);
      if (!record) continue;
      fields.UseLayoutOf(*record);
      for (size_t f = object.m_iFirstField; f < object.m_iFirstField + object.m_iFieldCount; ++f)
        fields.AddField(m_Fields[f].m_szName, Value(m_Fields[f].m_szValue));
      if (record->ReadFields(fields)) reader.Enter(std::move(record), fields);
    }
  }

 private:
  // The attribute that holds a field's value (an element holds an attribute once).
  static bool IsValueName(const char* n) {
    return n[0] == 'v' && n[1] == 'a' && n[2] == 'l' && n[3] == 'u' && n[4] == 'e' && n[5] == 0;
  }

  // Where an element's "<" stands in the text, from its name: pugixml reads a copy of
  // the text in place and leaves every name where it stood, so a name lies as far from
  // the root's name as the element's "<" from the root's (the differential checks hold
  // every line of the log to TinyXML's).
  size_t ElementStart(const char* name) const { return m_iRootStart + (size_t)(name - m_pRootName); }

  // Whether TinyXML reads the text in its UTF-8 mode: a text of well-formed UTF-8 that
  // starts with a byte-order mark or whose declaration names UTF-8 or no encoding.
  bool IsUtf8Mode() {
    if (m_iUtf8Mode < 0)
      m_iUtf8Mode = (m_bDeclaresUtf8 && XMLHelper::IsWellFormedUtf8(m_pText, m_iLength)) ? 1 : 0;
    return m_iUtf8Mode == 1;
  }

  // An attribute's text as TinyXML gives it (null stays null); a decoded text lives
  // until m_Values is cleared.
  const char* Value(const char* raw) {
    if (!raw || !m_bReferences || !strchr(raw, '&')) return raw;
    m_Values.emplace_back();
    ReadReferences(raw, raw + strlen(raw), IsUtf8Mode(), &m_Values.back());
    return m_Values.back().c_str();
  }

  // The reader's batch of that index, with its event type as TinyXML gives it.
  const char* BeginBatch(VEventBatchReader& reader, size_t batch) {
    const char* eventType = m_Batches[batch];
    if (eventType && m_bReferences && strchr(eventType, '&')) {
      m_sEventType.clear();
      ReadReferences(eventType, eventType + strlen(eventType), IsUtf8Mode(), &m_sEventType);
      eventType = m_sEventType.c_str();
    }
    return reader.BeginBatch(eventType);
  }

  // Before the root element TinyXML must find what pugixml found: white space, a
  // declaration first, comments. A byte-order mark leads TinyXML into UTF-8 mode when
  // the text is well-formed UTF-8; otherwise TinyXML takes it for text and finds no root.
  bool CheckProlog(const char* rootStart) {
    const char* p = m_pText;
    if (rootStart - p >= 3 && IsByteOrderMark(p)) {
      if (!XMLHelper::IsWellFormedUtf8(m_pText, m_iLength)) return false;
      m_iUtf8Mode = 1;
      p += 3;
    }
    for (bool first = true;; first = false) {
      while (p < rootStart && IsSpace(*p)) ++p;
      if (p == rootStart) return true;
      const std::string_view rest(p, (size_t)(rootStart - p));
      if (first && StartsWithNoCase(rest, "<?xml")) {
        if (!ReadDeclaration(p, rootStart)) return false;
      } else if (rest.substr(0, 4) == "<!--") {
        const size_t close = rest.find("-->", 4);
        if (close == std::string_view::npos) return false;
        p += close + 3;
      } else {
        return false;
      }
    }
  }

  bool ReadDeclaration(const char*& p, const char* end) {
    if (!ReadXmlDeclaration(p, end, m_bDeclaresUtf8)) return false;
    m_bDeclaration = true;
    return true;
  }

  // Every node as TinyXML would read it, none deeper than the XML layer's limit. The
  // same walk (pugixml's own, in document order) finds what the records are read from:
  // the "Batchs" children of the root, their object elements and the objects' fields
  // with their "value" attributes; each object is read when its element closes.
  bool Walk(VEventBatchReader& reader) {
    m_pReader = &reader;
    m_Kinds[0] = KIND_OTHER;
    m_Root = m_Doc.document_element();
    if (!m_Doc.traverse(*this)) return false;
    if (m_iObjectDepth) ReadObject(reader, m_Objects.back());
    return true;
  }

  bool for_each(pugi::xml_node& node) override {
    const int depth = pugi::xml_tree_walker::depth() + 1;
    // An object element closed when the walk comes back to its depth or above.
    if (m_iObjectDepth >= depth) {
      ReadObject(*m_pReader, m_Objects.back());
      m_iObjectDepth = 0;
    }
    switch (node.type()) {
      case pugi::node_element: return Element(node, depth);
      case pugi::node_pcdata: return !m_bReferences || ReadsAlike(node.value());
      // Only the declaration the prolog holds.
      case pugi::node_declaration: return node == m_Doc.first_child() && m_bDeclaration;
      default: return false;
    }
  }

  bool Element(pugi::xml_node node, int depth) {
    if (depth > XMLHelper::MAX_NESTING_DEPTH) return false;
    const char* name = node.name();
    if (!IsTinyXmlName(name)) return false;
    const eKind parent = m_Kinds[depth - 1];
    eKind kind = KIND_OTHER;
    const char* findAttribute = nullptr;  // an attribute whose text is wanted
    if (depth == 1 && node == m_Root) {
      kind = KIND_ROOT;
    } else if (parent == KIND_ROOT && strcmp(name, "Batchs") == 0) {
      kind = KIND_BATCH;
      findAttribute = "eventtype";
    } else if (parent == KIND_BATCH) {
      kind = KIND_OBJECT;
      findAttribute = m_szTypeAttribute;
    }
    // Attribute names TinyXML reads alike and holds once; a field's "value".
    const char* value = nullptr;
    const char* found = nullptr;
    const char* firstNames[2] = {nullptr, nullptr};
    int count = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++count) {
      const char* attributeName = a.name();
      if (!IsTinyXmlName(attributeName) || (m_bReferences && !ReadsAlike(a.value()))) return false;
      if (count < 2) firstNames[count] = attributeName;
      if (!value && IsValueName(attributeName)) value = a.value();
      if (findAttribute && !found && strcmp(attributeName, findAttribute) == 0) found = a.value();
    }
    if (count == 2 && firstNames[0][0] == firstNames[1][0] && strcmp(firstNames[0], firstNames[1]) == 0) return false;
    if (count > 2 && HasRepeatedAttribute(node, m_Names)) return false;
    if (kind == KIND_BATCH) {
      m_Batches.push_back(found);
      m_szTypeAttribute = BeginBatch(*m_pReader, m_Batches.size() - 1);
    } else if (kind == KIND_OBJECT) {
      m_Objects.push_back({node, nullptr, found, ElementStart(name), m_Batches.size() - 1, m_Fields.size(), 0, -1, false});
      m_iObjectDepth = depth;
    } else if (parent == KIND_OBJECT) {
      m_Fields.push_back({name, value});
    }
    if (depth < XMLHelper::MAX_NESTING_DEPTH) m_Kinds[depth] = kind;
    return true;
  }

  // The record of an object whose element closed, read quietly. The fields of an object
  // that held back a log line are kept to read it again.
  struct Object;
  void ReadObject(VEventBatchReader& reader, Object& object) {
    m_Values.clear();
    object.m_pRecord = reader.CreateRecord(Value(object.m_szTypeText), object.m_iType);
    if (object.m_pRecord) {
      VEventInfoXMLReader fields;
      fields.SetQuiet(true);
      fields.UseLayoutOf(*object.m_pRecord);
      for (size_t f = object.m_iFirstField; f < m_Fields.size(); ++f)
        fields.AddField(m_Fields[f].m_szName, Value(m_Fields[f].m_szValue));
      const bool read = object.m_pRecord->ReadFields(fields);
      object.m_bHeldBack = fields.HasHeldBackLog() || !read;
    }
    if (object.m_bHeldBack) {
      object.m_pRecord.reset();
      object.m_iFieldCount = m_Fields.size() - object.m_iFirstField;
    } else {
      m_Fields.resize(object.m_iFirstField);
    }
  }

  // pugixml's names are TinyXML's too, except one that starts with ":" and, in UTF-8
  // mode, one that starts with a mark TinyXML steps over.
  static bool IsTinyXmlName(const char* name) { return name[0] != ':' && !IsSkippedMark(name); }

  bool ReadsAlike(const char* text) const {
    if (!m_bReferences) return true;
    const char* amp = strchr(text, '&');
    return !amp || ReadReferences(amp, amp + strlen(amp), false, nullptr);
  }

  const char* m_pText;
  size_t m_iLength;
  VTextLineCounter m_Lines;
  // The walk: the kind of the element open at each depth, the reader, the attribute
  // that holds the current batch's object types, the depth of the open object element.
  enum eKind : char { KIND_OTHER, KIND_ROOT, KIND_BATCH, KIND_OBJECT };
  eKind m_Kinds[XMLHelper::MAX_NESTING_DEPTH + 1];
  VEventBatchReader* m_pReader = nullptr;
  pugi::xml_node m_Root;
  const char* m_szTypeAttribute = nullptr;
  int m_iObjectDepth = 0;  // 0 for none
  std::vector<std::string_view> m_Names;
  pugi::xml_document m_Doc;
  const char* m_pRootName = nullptr;  // in pugixml's copy of the text
  size_t m_iRootStart = 0;
  bool m_bReferences = false;  // the text holds an "&"
  bool m_bDeclaration = false;
  bool m_bDeclaresUtf8 = false;
  int m_iUtf8Mode = -1;  // not yet known
  std::string m_sEventType;
  std::deque<std::string> m_Values;  // decoded texts of the current object
  // In document order: the "eventtype" text of each batch as written (null when
  // missing); each object with its record; the fields of the objects read again.
  struct Object {
    pugi::xml_node m_Node;
    std::unique_ptr<VEventObjectInfo> m_pRecord;  // null when skipped or held back
    const char* m_szTypeText;                     // as written, null without one
    size_t m_iStart;                              // of its element in the text
    size_t m_iBatch;
    size_t m_iFirstField;
    size_t m_iFieldCount;  // kept, when held back
    int m_iType;
    bool m_bHeldBack;  // a log line was held back: read again when entered
  };
  struct Field {
    const char* m_szName;
    const char* m_szValue;  // as written, null without a "value" attribute
  };
  std::vector<const char*> m_Batches;
  std::vector<Object> m_Objects;
  std::vector<Field> m_Fields;
};

// What a byte is to the one-pass reader.
enum : unsigned char {
  CLASS_NAME = 1,        // within a name
  CLASS_BLANK = 2,       // white space
  CLASS_TEXT_STOP = 8,   // ends or spoils the run of text between elements: "<", "&", the end
};
constexpr struct ByteClasses {
  unsigned char m_b[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
          c == ':')
        m_b[c] |= CLASS_NAME;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') m_b[c] |= CLASS_BLANK;
      if (c == '<' || c == '&' || c == 0) m_b[c] |= CLASS_TEXT_STOP;
    }
  }
  unsigned char operator[](size_t i) const { return m_b[i]; }
} kByteClass;

// One batch text read in a single pass over its bytes, without a tree: the common forms
// of a batch file (what the editor writes, and the like) are checked and read at once;
// anything else is left to pugixml and TinyXML (RESULT_UNSURE, nothing read or logged).
// What it reads, TinyXML reads alike: an optional byte-order mark (in a well-formed UTF-8
// text) and declaration first, comments and white space (space, tab, line ends) around
// the root element, elements whose names and attribute names are plain ASCII names (a
// letter or "_" first, then letters, digits, "_", "-", "." and ":"), each attribute once,
// after white space, with "=" and a quoted value without "<"; end tags that name their
// element; text without "&" between the elements; no deeper than the XML layer's limit.
// References in values are read as TinyXML reads them (ReadReferences); a value whose
// reading could differ makes the whole text unsure, and so does a NUL anywhere (the XML
// layer's text ends there: the caller cuts the text at it).
//
// The text is only read. The texts an object's record is read from (its type, its
// fields' names and values, decoded) are gathered, terminated, in a small buffer that
// each object reuses; each object is read quietly as its element closes. Once the whole
// text is known good the records are entered in document order, with their log lines;
// the objects that held back a log line, and those skipped, keep their texts to be
// entered then (as BatchText does).
// Texts gathered one after the other, each terminated; a buffer that grows and is reused.
class TextBuffer {
 public:
  void Clear() { m_iSize = 0; }
  uint32_t Size() const { return (uint32_t)m_iSize; }
  const char* Data() const { return m_pData.get(); }
  // Appends n bytes and a NUL; `readable` bytes can be read from p on.
  void Append(const char* p, size_t n, size_t readable) {
    // Room for sixteen bytes more: a short text is copied in one move of sixteen.
    if (m_iSize + n + 17 > m_iCapacity) Grow(m_iSize + n + 17);
    char* to = m_pData.get() + m_iSize;
#ifdef __SSE2__
    if (n <= 16 && readable >= 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else
#endif
      memcpy(to, p, n);
    (void)readable;
    m_iSize += n;
    m_pData[m_iSize++] = 0;
  }

 private:
  void Grow(size_t needed) {
    size_t capacity = m_iCapacity ? m_iCapacity * 2 : 4096;
    while (capacity < needed) capacity *= 2;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (m_iSize) memcpy(data.get(), m_pData.get(), m_iSize);
    m_pData = std::move(data);
    m_iCapacity = capacity;
  }
  std::unique_ptr<char[]> m_pData;
  size_t m_iSize = 0, m_iCapacity = 0;
};

class BatchScan {
 public:
  BatchScan(const char* pText, size_t iLength) : m_pText(pText), m_pEnd(pText + iLength), m_Lines(pText, iLength) {}

  VEventBatchParser::eResult Scan(VEventBatchReader& reader) {
    m_pReader = &reader;
    return m_pEnd > m_pText && Prolog() && Elements() && Epilog() ? VEventBatchParser::RESULT_READ
                                                                  : VEventBatchParser::RESULT_UNSURE;
  }

  // Enters the records read, in document order, with the log lines of reading them.
  void Enter(VEventBatchReader& reader) {
    size_t batch = SIZE_MAX;
    VEventInfoXMLReader lines;
    for (Object& object : m_Objects) {
      if (object.m_iBatch != batch) {
        batch = object.m_iBatch;
        reader.BeginBatch(m_Batches[batch]);
      }
      // The line of the object, for the log lines of entering or skipping it.
      lines.SetLine(&m_Lines, object.m_iStart);
      if (object.m_pRecord) {
        reader.Enter(object.m_iKey, std::move(object.m_pRecord), lines);
        continue;
      }
      const char* texts = object.m_pKept->data();
      if (!object.m_bHeldBack) {
        reader.SkipObject(texts + object.m_iName, object.m_iType, lines);
        continue;
      }
      // Read again, now with its log lines.
      VEventInfoXMLReader fields;
      fields.SetLine(&m_Lines, object.m_iStart);
      int type = -1;
      std::unique_ptr<VEventObjectInfo> record = reader.CreateRecord(Text(texts, object.m_iTypeText), type);
      if (!record) continue;
      fields.UseLayoutOf(*record);
      for (size_t f = object.m_iFirstField; f < object.m_iFirstField + object.m_iFieldCount; ++f)
        fields.AddField(texts + m_Fields[f].m_iName, m_Fields[f].m_iNameLength, Text(texts, m_Fields[f].m_iValue));
      if (record->ReadFields(fields)) reader.Enter(std::move(record), fields);
    }
  }

 private:
  enum eKind : char { KIND_OTHER, KIND_ROOT, KIND_BATCH, KIND_OBJECT };
  static constexpr size_t kFewNames = 16;
  static constexpr uint32_t kNone = UINT32_MAX;  // a text that is missing

  static const char* Text(const char* texts, uint32_t at) { return at == kNone ? nullptr : texts + at; }

  // White space as both parsers read it (TinyXML's vertical tab and form feed are not
  // taken), names, the runs of values and text: kByteClass. Every step stays before m_pEnd.
  static bool SameBytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static bool StartsName(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  char At(const char* p) const { return p < m_pEnd ? *p : 0; }
  bool Starts(const char* p, const char* what, size_t n) const { return (size_t)(m_pEnd - p) >= n && memcmp(p, what, n) == 0; }
#ifdef __SSE2__
  static __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif
  const char* SkipBlanks(const char* p) const {
#ifdef __SSE2__
    for (; m_pEnd - p >= 16; p += 16) {
      const __m128i b = Load(p);
      const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))));
      const unsigned other = ~(unsigned)_mm_movemask_epi8(blank) & 0xFFFFu;
      if (other) return p + __builtin_ctz(other);
    }
#endif
    while (p < m_pEnd && (kByteClass[(unsigned char)*p] & CLASS_BLANK)) ++p;
    return p;
  }
  // The same for the short runs inside a tag: none or one blank are told at once.
  const char* SkipFewBlanks(const char* p) const {
    if (p >= m_pEnd || !(kByteClass[(unsigned char)*p] & CLASS_BLANK)) return p;
    if (++p >= m_pEnd || !(kByteClass[(unsigned char)*p] & CLASS_BLANK)) return p;
    return SkipBlanks(p + 1);
  }
  // Past the bytes of a name.
  const char* SkipName(const char* p) const {
#ifdef __SSE2__
    for (; m_pEnd - p >= 16; p += 16) {
      const __m128i b = Load(p);
      const __m128i lower = _mm_or_si128(b, _mm_set1_epi8(0x20));
      const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
      // "-", ".", the digits and ":" (0x2D to 0x3A) but "/"; "_".
      const __m128i mark = _mm_andnot_si128(
          _mm_cmpeq_epi8(b, _mm_set1_epi8('/')),
          _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('-' - 1)), _mm_cmplt_epi8(b, _mm_set1_epi8(':' + 1))));
      const __m128i name = _mm_or_si128(_mm_or_si128(letter, mark), _mm_cmpeq_epi8(b, _mm_set1_epi8('_')));
      const unsigned other = ~(unsigned)_mm_movemask_epi8(name) & 0xFFFFu;
      if (other) return p + __builtin_ctz(other);
    }
#endif
    while (p < m_pEnd && (kByteClass[(unsigned char)*p] & CLASS_NAME)) ++p;
    return p;
  }
  // To the first quote of that kind, "<", "&" or NUL (or the end).
  const char* SkipValue(const char* p, char quote) const {
#ifdef __SSE2__
    const __m128i q = _mm_set1_epi8(quote);
    for (; m_pEnd - p >= 16; p += 16) {
      const __m128i b = Load(p);
      const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, q), _mm_cmpeq_epi8(b, _mm_setzero_si128())),
                                        _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('<')), _mm_cmpeq_epi8(b, _mm_set1_epi8('&'))));
      const unsigned found = (unsigned)_mm_movemask_epi8(stop);
      if (found) return p + __builtin_ctz(found);
    }
#endif
    while (p < m_pEnd && *p != quote && *p != '<' && *p != '&' && *p != '\0') ++p;
    return p;
  }
  // Past the "-->" of a comment whose "<!--" is at p; null when it has none or holds a NUL.
  const char* SkipComment(const char* p) const {
    const char* close = static_cast<const char*>(memmem(p + 4, (size_t)(m_pEnd - (p + 4)), "-->", 3));
    if (!close || memchr(p + 4, 0, (size_t)(close - (p + 4)))) return nullptr;  // a NUL ends the text there
    return close + 3;
  }
  bool IsComment(const char* p) const { return Starts(p, "<!--", 4); }

  bool IsUtf8Mode() {
    if (m_iUtf8Mode < 0)
      m_iUtf8Mode = (m_bDeclaresUtf8 && XMLHelper::IsWellFormedUtf8(m_pText, (size_t)(m_pEnd - m_pText))) ? 1 : 0;
    return m_iUtf8Mode == 1;
  }

  // Before the root: a byte-order mark, a declaration first, comments, white space.
  bool Prolog() {
    const char* p = m_pText;
    if (m_pEnd - p >= 3 && IsByteOrderMark(p)) {
      if (!XMLHelper::IsWellFormedUtf8(m_pText, (size_t)(m_pEnd - m_pText))) return false;
      m_iUtf8Mode = 1;
      p += 3;
    }
    for (bool first = true;; first = false) {
      p = SkipBlanks(p);
      if (At(p) != '<') return false;
      if (first && StartsWithNoCase(std::string_view(p, (size_t)(m_pEnd - p)), "<?xml")) {
        if (!ReadXmlDeclaration(p, m_pEnd, m_bDeclaresUtf8)) return false;
      } else if (IsComment(p)) {
        if (!(p = SkipComment(p))) return false;
      } else {
        m_pAt = p;
        return StartsName(At(p + 1));
      }
    }
  }

  // After the root: comments and white space to the end.
  bool Epilog() {
    const char* p = m_pAt;
    for (;;) {
      p = SkipBlanks(p);
      if (p == m_pEnd) return true;
      if (!IsComment(p) || !(p = SkipComment(p))) return false;
    }
  }

  // Appends a value's text [b, e) as TinyXML gives it to `out`, terminated; false when
  // TinyXML could read it otherwise. Unless `out`, the text is only checked.
  bool Value(const char* b, const char* e, bool bReferences, TextBuffer* out) {
    if (!bReferences) {
      if (out) out->Append(b, (size_t)(e - b), (size_t)(m_pEnd - b));
      return true;
    }
    if (!ReadReferences(b, e, false, nullptr)) return false;
    if (out) {
      m_sDecoded.clear();
      ReadReferences(b, e, IsUtf8Mode(), &m_sDecoded);
      out->Append(m_sDecoded.data(), m_sDecoded.size(), m_sDecoded.size());
    }
    return true;
  }

  // Where a text appended to m_Texts starts.
  uint32_t Here() const { return m_Texts.Size(); }

  // From the root's "<" to past its end tag (m_pAt).
  bool Elements() {
    struct Open {
      const char* m_pName;
      size_t m_iLength;
      eKind m_eKind;
    };
    Open open[XMLHelper::MAX_NESTING_DEPTH];
    int depth = 0;
    const char* p = m_pAt;
    const char* textStart = nullptr;  // of the text before the element at p
    for (;;) {
      // At a "<".
      const char next = At(p + 1);
      if (next == '/') {
        if (!depth) return false;
        const Open& top = open[depth - 1];
        const char* q = p + 2;
        if (!Starts(q, top.m_pName, top.m_iLength)) return false;
        q = SkipFewBlanks(q + top.m_iLength);
        if (At(q) != '>') return false;
        p = q + 1;
        if (top.m_eKind == KIND_OBJECT) ReadObject(m_Objects.back());
        if (--depth == 0) break;
      } else if (StartsName(next)) {
        if (depth == XMLHelper::MAX_NESTING_DEPTH) return false;
        const char* name = p + 1;
        const char* q = SkipName(name + 1);
        const size_t nameLength = (size_t)(q - name);
        const eKind parent = depth ? open[depth - 1].m_eKind : KIND_OTHER;
        eKind kind = KIND_OTHER;
        const char* want = nullptr;  // the attribute whose text is wanted
        size_t wantLength = 0;
        TextBuffer* texts = nullptr;  // where it goes
        if (!depth) {
          kind = KIND_ROOT;
        } else if (parent == KIND_ROOT && nameLength == 6 && memcmp(name, "Batchs", 6) == 0) {
          kind = KIND_BATCH;
          want = "eventtype";
          wantLength = 9;
          texts = &m_sBatchType;
          m_sBatchType.Clear();
        } else if (parent == KIND_BATCH) {
          kind = KIND_OBJECT;
          want = m_szTypeAttribute;
          wantLength = m_iTypeAttributeLength;
          texts = &m_Texts;
          m_Texts.Clear();
          m_Objects.push_back({nullptr, nullptr, (size_t)(p - m_pText), m_Batches.size() - 1, m_Fields.size(), 0, Here(),
                               kNone, -1, 0, false});
          m_Texts.Append(name, nameLength, (size_t)(m_pEnd - name));
        } else if (parent == KIND_OBJECT) {
          want = "value";
          wantLength = 5;
          texts = &m_Texts;
          m_Fields.push_back({Here(), (uint32_t)nameLength, kNone});
          m_Texts.Append(name, nameLength, (size_t)(m_pEnd - name));
        }
        uint32_t found = kNone;
        const char* wantedValue = nullptr;  // the wanted value's text, to the quote that closes it
        const char* wantedEnd = nullptr;
        // The attributes, each after white space, each name once.
        size_t count = 0;
        const char* fewNames[kFewNames];  // the first few attribute names, with their lengths
        size_t fewLengths[kFewNames];
        bool closed = false;
        for (;;) {
          const char* const before = q;
          q = SkipFewBlanks(q);
          const char c = At(q);
          if (c == '>') {
            ++q;
            break;
          }
          if (c == '/') {
            if (At(q + 1) != '>') return false;
            q += 2;
            closed = true;
            break;
          }
          if (q == before || !StartsName(c)) return false;
          const char* attribute = q;
          q = SkipName(q + 1);
          const size_t attributeLength = (size_t)(q - attribute);
          if (At(q) != '=') q = SkipFewBlanks(q);
          if (At(q) != '=') return false;
          ++q;
          char quote = At(q);
          if (quote != '"' && quote != '\'') quote = At(q = SkipFewBlanks(q));
          if (quote != '"' && quote != '\'') return false;
          const char* value = ++q;
          bool references = false;
          for (;; ++q) {
            q = SkipValue(q, quote);
            const char stop = At(q);
            if (stop == quote && q < m_pEnd) break;
            if (stop != '&') return false;  // "<" or the end
            references = true;
          }
          const char* const valueEnd = q++;
          // A few names are told apart at once, more once the tag is read.
          if (count < kFewNames) {
            for (size_t i = 0; i < count; ++i)
              if (fewLengths[i] == attributeLength && memcmp(fewNames[i], attribute, attributeLength) == 0) return false;
            fewNames[count] = attribute;
            fewLengths[count] = attributeLength;
          } else {
            if (count == kFewNames) {
              m_Names.clear();
              for (size_t i = 0; i < kFewNames; ++i) m_Names.emplace_back(fewNames[i], fewLengths[i]);
            }
            m_Names.emplace_back(attribute, attributeLength);
          }
          ++count;
          const bool wanted = attributeLength == wantLength && found == kNone && want && SameBytes(attribute, want, wantLength);
          if (wanted) {
            found = texts->Size();
            wantedValue = value;
            wantedEnd = valueEnd;
          }
          if (!Value(value, valueEnd, references, wanted ? texts : nullptr)) return false;
        }
        if (count > kFewNames) {
          std::sort(m_Names.begin(), m_Names.end());
          if (std::adjacent_find(m_Names.begin(), m_Names.end()) != m_Names.end()) return false;
        }
        if (kind == KIND_BATCH) {
          if (found == kNone) {
            m_Batches.push_back(nullptr);
          } else {
            m_BatchTypes.emplace_back(m_sBatchType.Data(), m_sBatchType.Size() - 1);
            m_Batches.push_back(m_BatchTypes.back().c_str());
          }
          m_szTypeAttribute = m_pReader->BeginBatch(m_Batches.back());
          m_iTypeAttributeLength = m_szTypeAttribute ? strlen(m_szTypeAttribute) : 0;
        } else if (kind == KIND_OBJECT) {
          m_Objects.back().m_iTypeText = found;
          if (closed) ReadObject(m_Objects.back());
          else BeginFields(p, (size_t)(q - p));
        } else if (parent == KIND_OBJECT) {
          m_Fields.back().m_iValue = found;
          // Learnt when it is a self-closed element whose "value" comes last.
          size_t head = 0;
          if (closed && found != kNone && textStart &&
              (q == wantedEnd + 3 || (q == wantedEnd + 4 && wantedEnd[1] == ' ')))
            head = (size_t)(wantedValue - textStart);
          LearnField(textStart, head, head ? (size_t)(name - textStart) : 0, nameLength);
        }
        p = q;
        if (!closed) open[depth++] = {name, nameLength, kind};
        else if (!depth) break;
      } else if (IsComment(p)) {
        if (!(p = SkipComment(p))) return false;
      } else {
        return false;
      }
      // Field elements as the object's kind wrote them before, with the text before them,
      // are read at once.
      if (depth && depth < XMLHelper::MAX_NESTING_DEPTH && open[depth - 1].m_eKind == KIND_OBJECT)
        while (KnownField(p)) {
        }
      // Text up to the next "<": without references.
      textStart = p;
      p = SkipBlanks(p);
      while (p < m_pEnd && !(kByteClass[(unsigned char)*p] & CLASS_TEXT_STOP)) ++p;
      if (At(p) != '<') return false;
    }
    m_pAt = p;
    return true;
  }

  // Editor-written objects of one kind repeat their field elements byte for byte but for
  // the values. For each object start tag, the start of each of its field elements (the
  // text before it, then from "<" through the quote that opens its "value" attribute, the
  // last one) is learnt from an object read the long way; the next object of that tag
  // reads a field element whose bytes start the same and end right after its value with
  // "/>" or " />" at once. Those
  // are the bytes the long way read before, so what it read holds again: the same name,
  // the other attributes the same and each once, "value" last; only the value is new.
  struct FieldHead {
    std::string_view m_Bytes;  // in m_HeadBytes
    uint32_t m_iNameAt;        // where its name starts in them
    uint32_t m_iNameLength;
  };
  struct ObjectTag {
    std::string_view m_Bytes;       // in m_HeadBytes
    std::vector<uint32_t> m_Heads;  // the head of its field elements in turn (kNone: none learnt)
    ObjectTag* m_pNext = nullptr;   // the tag of the object that followed one of this tag last
  };
  static constexpr size_t kLongestHead = 256;
  // Start tags and field starts differ in their length and their first and last bytes
  // (equal hashes are told apart by their bytes).
  struct StartHash {
    size_t operator()(std::string_view bytes) const {
      uint64_t head = 0, tail = 0;
      const size_t n = bytes.size();
      if (n >= 8) {
        memcpy(&head, bytes.data(), 8);
        memcpy(&tail, bytes.data() + n - 8, 8);
      } else {
        memcpy(&head, bytes.data(), n);
      }
      uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
      return (size_t)(h ^ (h >> 32));
    }
  };

  // An object element opened with the start tag [tag, tag + length): its fields follow.
  void BeginFields(const char* tag, size_t length) {
    ObjectTag* const previous = m_pTag;
    m_iField = 0;
    m_pTag = nullptr;
    if (length > kLongestHead) return;
    // Files list objects in runs and patterns: the tag that followed last is tried first.
    ObjectTag* next = previous ? previous->m_pNext : nullptr;
    if (!next || next->m_Bytes.size() != length || memcmp(next->m_Bytes.data(), tag, length) != 0) {
      const auto found = m_TagIndex.find(std::string_view(tag, length));
      if (found != m_TagIndex.end()) {
        next = &m_Tags[found->second];
      } else {
        m_HeadBytes.emplace_back(tag, length);
        m_TagIndex.emplace(m_HeadBytes.back(), (uint32_t)m_Tags.size());
        m_Tags.emplace_back();
        next = &m_Tags.back();
        next->m_Bytes = m_HeadBytes.back();
      }
    }
    if (previous) previous->m_pNext = next;
    m_pTag = next;
  }

  // A field element read the long way, after the text at p; `head` is the length of its
  // learnable start from p (0 when it has none), its name `nameAt` bytes from p.
  void LearnField(const char* p, size_t head, size_t nameAt, size_t nameLength) {
    const size_t at = m_iField++;
    if (!m_pTag) return;
    uint32_t index = kNone;
    if (head && head <= kLongestHead) {
      const std::string_view bytes(p, head);
      const auto found = m_HeadIndex.find(bytes);
      if (found != m_HeadIndex.end()) {
        index = found->second;
      } else {
        m_HeadBytes.emplace_back(bytes);
        index = (uint32_t)m_Heads.size();
        m_Heads.push_back({m_HeadBytes.back(), (uint32_t)nameAt, (uint32_t)nameLength});
        m_HeadIndex.emplace(m_Heads.back().m_Bytes, index);
      }
    }
    if (m_pTag->m_Heads.size() <= at) m_pTag->m_Heads.resize(at + 1, kNone);
    m_pTag->m_Heads[at] = index;
  }

  // Whether the n bytes at p (readable) are those at head: most heads take two or three
  // compares of sixteen bytes, the last one overlapping.
  static bool SameStart(const char* p, const char* head, size_t n) {
#ifdef __SSE2__
    if (n >= 16) {
      for (size_t i = 0;; i += 16) {
        const size_t at = i + 16 <= n ? i : n - 16;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + at), Load(head + at))) != 0xFFFF) return false;
        if (at + 16 >= n) return true;
      }
    }
#endif
    return memcmp(p, head, n) == 0;
  }

  // Reads the text at p (after a tag inside an object element) and the field element
  // after it when they start as the object's tag had them there before; false, with
  // nothing read, otherwise.
  bool KnownField(const char*& p) {
    if (!m_pTag || m_iField >= m_pTag->m_Heads.size() || m_pTag->m_Heads[m_iField] == kNone) return false;
    const FieldHead& head = m_Heads[m_pTag->m_Heads[m_iField]];
    const size_t n = head.m_Bytes.size();
    if ((size_t)(m_pEnd - p) <= n || !SameStart(p, head.m_Bytes.data(), n)) return false;
    const char quote = head.m_Bytes.back();
    const char* value = p + n;
    const char* e = SkipValue(value, quote);
    if (e == m_pEnd || *e != quote) return false;  // a reference, "<" or the end: the long way
    const char* close;
    if (m_pEnd - e >= 3 && e[1] == '/' && e[2] == '>')
      close = e + 3;
    else if (m_pEnd - e >= 4 && e[1] == ' ' && e[2] == '/' && e[3] == '>')
      close = e + 4;
    else
      return false;
    const char* name = p + head.m_iNameAt;
    m_Fields.push_back({Here(), head.m_iNameLength, kNone});
    m_Texts.Append(name, head.m_iNameLength, (size_t)(m_pEnd - name));
    m_Fields.back().m_iValue = Here();
    m_Texts.Append(value, (size_t)(e - value), (size_t)(m_pEnd - value));
    ++m_iField;
    p = close;
    return true;
  }

  // The record of an object whose element closed, read quietly. An object that held back
  // a log line, or that is skipped, keeps its texts to be entered with its log lines.
  struct Object;
  void ReadObject(Object& object) {
    const char* texts = m_Texts.Data();
    object.m_pRecord = m_pReader->CreateRecord(Text(texts, object.m_iTypeText), object.m_iType);
    if (object.m_pRecord) {
      VEventInfoXMLReader fields;
      fields.SetQuiet(true);
      fields.UseLayoutOf(*object.m_pRecord);
      for (size_t f = object.m_iFirstField; f < m_Fields.size(); ++f)
        fields.AddField(texts + m_Fields[f].m_iName, m_Fields[f].m_iNameLength, Text(texts, m_Fields[f].m_iValue));
      const bool read = object.m_pRecord->ReadFields(fields);
      object.m_bHeldBack = fields.HasHeldBackLog() || !read;
      if (object.m_bHeldBack) object.m_pRecord.reset();
      else object.m_iKey = object.m_pRecord->m_iGenerateID;  // while the record is at hand
    }
    if (!object.m_pRecord) {
      m_Kept.emplace_back(m_Texts.Data(), m_Texts.Size());
      object.m_pKept = &m_Kept.back();
    }
    if (object.m_bHeldBack) object.m_iFieldCount = m_Fields.size() - object.m_iFirstField;
    else m_Fields.resize(object.m_iFirstField);
  }

  const char* m_pText;
  const char* m_pEnd;
  VTextLineCounter m_Lines;
  VEventBatchReader* m_pReader = nullptr;
  const char* m_pAt = nullptr;  // where the scan stands between its steps
  const char* m_szTypeAttribute = nullptr;
  size_t m_iTypeAttributeLength = 0;
  bool m_bDeclaresUtf8 = false;
  int m_iUtf8Mode = -1;  // not yet known
  std::vector<std::string_view> m_Names;  // the attribute names of a tag that has many
  // The current object's texts: its element's name, its type, its fields' names and
  // values, each terminated (offsets into it stand in the object and its fields).
  TextBuffer m_Texts;
  TextBuffer m_sBatchType;
  std::string m_sDecoded;
  struct Object {
    std::unique_ptr<VEventObjectInfo> m_pRecord;  // null when skipped or held back
    const std::string* m_pKept;                   // its texts then
    size_t m_iStart;                              // of its element in the text
    size_t m_iBatch;
    size_t m_iFirstField;
    size_t m_iFieldCount;  // kept, when held back
    uint32_t m_iName;
    uint32_t m_iTypeText;  // kNone without one
    int m_iType;
    int32_t m_iKey;  // the record's identifier, when it has one
    bool m_bHeldBack;
  };
  struct Field {
    uint32_t m_iName;
    uint32_t m_iNameLength;
    uint32_t m_iValue;  // kNone without a "value" attribute
  };
  std::deque<std::string> m_BatchTypes;
  std::vector<const char*> m_Batches;  // each batch's "eventtype" text, null when missing
  std::deque<std::string> m_Kept;
  std::vector<Object> m_Objects;
  std::vector<Field> m_Fields;
  // The learnt starts of field elements (FieldHead) and of object elements (ObjectTag).
  std::deque<std::string> m_HeadBytes;
  std::vector<FieldHead> m_Heads;
  std::unordered_map<std::string_view, uint32_t, StartHash> m_HeadIndex;
  std::deque<ObjectTag> m_Tags;
  std::unordered_map<std::string_view, uint32_t, StartHash> m_TagIndex;
  ObjectTag* m_pTag = nullptr;  // of the object element open, null when it is not learnt
  size_t m_iField = 0;          // its field elements so far
};

}  // namespace

namespace {
// Nothing reaches the table or the log unless the whole text reads alike.
template <class Road>
VEventBatchParser::eResult ReadThrough(const char* pText, size_t iLength, VEventInfoTable& table, const char* szFileName,
                                       VEventBatchParser::eResult (Road::*check)(VEventBatchReader&)) {
  Road text(pText, iLength);
  VEventBatchReader reader(table, szFileName);
  const VEventBatchParser::eResult result = (text.*check)(reader);
  if (result != VEventBatchParser::RESULT_READ) return result;
  text.Enter(reader);
  reader.Finish();
  return VEventBatchParser::RESULT_READ;
}
}  // namespace

VEventBatchParser::eResult VEventBatchParser::Read(const char* pText, size_t iLength, VEventInfoTable& table,
                                                   const char* szFileName) {
  return ReadThrough(pText, iLength, table, szFileName, &BatchText::Parse);
}

VEventBatchParser::eResult VEventBatchParser::Scan(const char* pText, size_t iLength, VEventInfoTable& table,
                                                   const char* szFileName) {
  return ReadThrough(pText, iLength, table, szFileName, &BatchScan::Scan);
}
