#include "EventObjects/VEventBatchParser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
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

// One batch text parsed by pugixml, checked and read as TinyXML reads it.
class BatchText {
 public:
  BatchText(const char* pText, size_t iLength) : m_pText(pText), m_iLength(iLength), m_Lines(pText, iLength) {}

  VEventBatchParser::eResult Parse() {
    if (!m_iLength) return VEventBatchParser::RESULT_REFUSED;
    if (!m_Doc.load_buffer(m_pText, m_iLength, kParseOptions, pugi::encoding_utf8))
      return VEventBatchParser::RESULT_REFUSED;
    const pugi::xml_node root = m_Doc.document_element();
    if (!root) return VEventBatchParser::RESULT_REFUSED;
    m_bReferences = memchr(m_pText, '&', m_iLength) != nullptr;
    if (!CheckProlog(m_pText + ElementStart(root)) || !CheckTree()) return VEventBatchParser::RESULT_UNSURE;
    return VEventBatchParser::RESULT_READ;
  }

  // The records of the elements the check gathered, in document order.
  void ReadRecords(VEventBatchReader& reader) {
    for (size_t b = 0; b < m_Batches.size(); ++b) {
      const pugi::xml_node batch = m_Batches[b].m_Node;
      m_Values.clear();
      m_sEventType.clear();
      const pugi::xml_attribute eventTypeAttribute = batch.attribute("eventtype");
      const char* eventType = Value(eventTypeAttribute);
      if (eventType && eventType != eventTypeAttribute.value()) eventType = (m_sEventType = eventType).c_str();
      const char* typeAttribute = reader.BeginBatch(eventType);
      const size_t objectsEnd = b + 1 < m_Batches.size() ? m_Batches[b + 1].m_iFirst : m_Objects.size();
      for (size_t o = m_Batches[b].m_iFirst; o < objectsEnd; ++o) {
        const pugi::xml_node object = m_Objects[o].m_Node;
        m_Values.clear();
        VEventInfoXMLReader fields;
        fields.SetLine(&m_Lines, ElementStart(object));
        const size_t fieldsEnd = o + 1 < m_Objects.size() ? m_Objects[o + 1].m_iFirst : m_Fields.size();
        for (size_t f = m_Objects[o].m_iFirst; f < fieldsEnd; ++f)
          fields.AddField(m_Fields[f].m_szName, Value(m_Fields[f].m_szValue));
        reader.AddObject(object.name(), typeAttribute ? Value(object.attribute(typeAttribute)) : nullptr, fields);
      }
    }
  }

 private:
  // The attribute that holds a field's value (an element holds an attribute once).
  static bool IsValueName(const char* n) {
    return n[0] == 'v' && n[1] == 'a' && n[2] == 'l' && n[3] == 'u' && n[4] == 'e' && n[5] == 0;
  }

  // Where an element's "<" stands in the text.
  static size_t ElementStart(pugi::xml_node element) { return (size_t)element.offset_debug() - 1; }

  // Whether TinyXML reads the text in its UTF-8 mode: a text of well-formed UTF-8 that
  // starts with a byte-order mark or whose declaration names UTF-8 or no encoding.
  bool IsUtf8Mode() {
    if (m_iUtf8Mode < 0)
      m_iUtf8Mode = (m_bDeclaresUtf8 && XMLHelper::IsWellFormedUtf8(m_pText, m_iLength)) ? 1 : 0;
    return m_iUtf8Mode == 1;
  }

  // An attribute's text as TinyXML gives it; null when there is no attribute.
  const char* Value(pugi::xml_attribute attribute) { return attribute ? Value(attribute.value()) : nullptr; }
  const char* Value(const char* raw) {
    if (!raw || !m_bReferences || !strchr(raw, '&')) return raw;
    m_Values.emplace_back();
    ReadReferences(raw, raw + strlen(raw), IsUtf8Mode(), &m_Values.back());
    return m_Values.back().c_str();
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
  // same walk gathers what the records are read from: the "Batchs" children of the root,
  // their object elements and the objects' fields with their "value" attributes.
  bool CheckTree() {
    enum eKind : char { KIND_OTHER, KIND_ROOT, KIND_BATCH, KIND_OBJECT };
    eKind kinds[XMLHelper::MAX_NESTING_DEPTH + 1];  // of the element open at each depth
    kinds[0] = KIND_OTHER;
    const pugi::xml_node root = m_Doc.document_element();
    m_Fields.reserve(m_iLength / 64);
    std::vector<std::string_view> names;
    pugi::xml_node node = m_Doc.first_child();
    int depth = 1;
    while (node) {
      switch (node.type()) {
        case pugi::node_element: {
          if (depth > XMLHelper::MAX_NESTING_DEPTH) return false;
          const char* name = node.name();
          if (!IsTinyXmlName(name)) return false;
          const eKind parent = kinds[depth - 1];
          eKind kind = KIND_OTHER;
          if (depth == 1 && node == root) {
            kind = KIND_ROOT;
          } else if (parent == KIND_ROOT && strcmp(name, "Batchs") == 0) {
            kind = KIND_BATCH;
            m_Batches.push_back({node, m_Objects.size()});
          } else if (parent == KIND_BATCH) {
            kind = KIND_OBJECT;
            m_Objects.push_back({node, m_Fields.size()});
          }
          // Attribute names TinyXML reads alike and holds once; a field's "value".
          const char* value = nullptr;
          const char* firstNames[2] = {nullptr, nullptr};
          int count = 0;
          for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++count) {
            const char* attributeName = a.name();
            if (!IsTinyXmlName(attributeName) || (m_bReferences && !ReadsAlike(a.value()))) return false;
            if (count < 2) firstNames[count] = attributeName;
            if (!value && IsValueName(attributeName)) value = a.value();
          }
          if (count == 2 && firstNames[0][0] == firstNames[1][0] && strcmp(firstNames[0], firstNames[1]) == 0)
            return false;
          if (count > 2 && HasRepeatedAttribute(node, names)) return false;
          if (parent == KIND_OBJECT) m_Fields.push_back({name, value});
          if (pugi::xml_node child = node.first_child()) {
            if (depth < XMLHelper::MAX_NESTING_DEPTH) kinds[depth] = kind;
            node = child;
            ++depth;
            continue;
          }
          break;
        }
        case pugi::node_pcdata:
          if (m_bReferences && !ReadsAlike(node.value())) return false;
          break;
        case pugi::node_declaration:
          // Only the one the prolog holds.
          if (node != m_Doc.first_child() || !m_bDeclaration) return false;
          break;
        default:
          return false;
      }
      while (!node.next_sibling()) {
        node = node.parent();
        if (--depth == 0) return true;
      }
      node = node.next_sibling();
    }
    return true;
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
  pugi::xml_document m_Doc;
  bool m_bReferences = false;  // the text holds an "&"
  bool m_bDeclaration = false;
  bool m_bDeclaresUtf8 = false;
  int m_iUtf8Mode = -1;  // not yet known
  std::string m_sEventType;
  std::deque<std::string> m_Values;  // decoded texts of the current object
  // What the records are read from, in document order: each batch and object with the
  // index of its first object or field.
  struct Gathered {
    pugi::xml_node m_Node;
    size_t m_iFirst;
  };
  struct Field {
    const char* m_szName;
    const char* m_szValue;  // as written, null without a "value" attribute
  };
  std::vector<Gathered> m_Batches, m_Objects;
  std::vector<Field> m_Fields;
};
}  // namespace

VEventBatchParser::eResult VEventBatchParser::Read(const char* pText, size_t iLength, VEventInfoTable& table,
                                                   const char* szFileName) {
  BatchText text(pText, iLength);
  const eResult result = text.Parse();
  if (result != RESULT_READ) return result;
  VEventBatchReader reader(table, szFileName);
  text.ReadRecords(reader);
  return RESULT_READ;
}
