#include "EventObjects/VEventBatchParser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

  // A declaration as both read it: "<?xml", then version, encoding and standalone
  // attributes with quoted plain values, each after white space, then "?>".
  bool ReadDeclaration(const char*& p, const char* end) {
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
        if (*q == '&' || *q == '<' || *q == '>' || (unsigned char)*q >= 0x80) return false;
      if (q == end) return false;
      if (attribute == "encoding") encoding = std::string_view(value, (size_t)(q - value));
      ++q;
    }
    p = q + 2;
    m_bDeclaration = true;
    // TinyXML's UTF-8 mode: no encoding, or one that begins with "UTF-8" or "UTF8".
    m_bDeclaresUtf8 = encoding.empty() || StartsWithNoCase(encoding, "utf-8") || StartsWithNoCase(encoding, "utf8");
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
}  // namespace

VEventBatchParser::eResult VEventBatchParser::Read(const char* pText, size_t iLength, VEventInfoTable& table,
                                                   const char* szFileName) {
  // Nothing reaches the table or the log unless the whole text reads alike.
  BatchText text(pText, iLength);
  VEventBatchReader reader(table, szFileName);
  const eResult result = text.Parse(reader);
  if (result != RESULT_READ) return result;
  text.Enter(reader);
  reader.Finish();
  return RESULT_READ;
}
