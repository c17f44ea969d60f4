#include "EventObjects/VEventBatchParser.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchTextRules.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "EventObjects/VTextLineCounter.h"

namespace {
using namespace VEventBatchTextRules;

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

// Texts gathered one after the other, each terminated; a buffer that grows and is reused.
// A text stays where it was appended until Clear (a buffer that grew is kept until then).
class TextBuffer {
 public:
  void Clear() {
    m_iSize = 0;
    m_Earlier.clear();
  }
  uint32_t Size() const { return (uint32_t)m_iSize; }
  const char* Data() const { return m_pData.get(); }
  // Appends n bytes and a NUL; `readable` bytes can be read from p on.
  void Append(const char* p, size_t n, size_t readable) {
    // Room for thirty-two bytes more: a text of up to 32 bytes (names, numbers, most
    // paths) is copied in two moves of sixteen, whatever its length.
    if (m_iSize + n + 33 > m_iCapacity) Grow(m_iSize + n + 33);
    char* to = m_pData.get() + m_iSize;
#ifdef __SSE2__
    if (n <= 32 && readable >= 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
    } else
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
    if (m_pData) m_Earlier.push_back(std::move(m_pData));
    m_pData = std::move(data);
    m_iCapacity = capacity;
  }
  std::unique_ptr<char[]> m_pData;
  size_t m_iSize = 0, m_iCapacity = 0;
  std::vector<std::unique_ptr<char[]>> m_Earlier;  // buffers the texts appended since Clear may lie in
};

// Learnt starts (the bytes of an object start tag or of a field element's start), each
// entered once and found by a hash of all its bytes. The table has a fixed number of
// slots, twice the starts it may hold; a start is looked for, and entered, only within
// kStartWindow slots from its hash's slot (nothing is ever removed, so a start entered
// is always found there). A look-up thus visits at most that many slots and compares at
// most that many starts with the text byte by byte, whatever the text; a start that
// finds its window taken, or the table full, is not learnt.
static_assert((VEventBatchParser::kMaxLearntTags & (VEventBatchParser::kMaxLearntTags - 1)) == 0 &&
                  (VEventBatchParser::kMaxLearntHeads & (VEventBatchParser::kMaxLearntHeads - 1)) == 0,
              "the learnt tables take a power of two of slots");
class LearntStarts {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  explicit LearntStarts(size_t iCapacity) : m_iCapacity(iCapacity) {}

  // The entry of the bytes (0, 1, .. in the order they were learnt), learnt now (bAdded)
  // when they were not and there is room; kNone when they are not learnt.
  uint32_t FindOrAdd(std::string_view bytes, bool& bAdded, VEventBatchParser::ScanCounts& counts) {
    bAdded = false;
    ++counts.m_iLookups;
    if (m_Slots.empty()) m_Slots.assign(2 * m_iCapacity, Slot{0, 0});
    const uint64_t hash = Hash(bytes);
    const uint32_t check = (uint32_t)(hash >> 32);
    const size_t mask = m_Slots.size() - 1;
    size_t s = (size_t)hash & mask;
    for (size_t i = 0; i < VEventBatchParser::kStartWindow; ++i, s = (s + 1) & mask) {
      ++counts.m_iSlotVisits;
      Slot& slot = m_Slots[s];
      if (!slot.m_iEntry) {
        if (m_Entries.size() >= m_iCapacity) return kNone;
        m_Bytes.emplace_back(bytes);
        m_Entries.push_back(m_Bytes.back());
        slot = {check, (uint32_t)m_Entries.size()};
        bAdded = true;
        return slot.m_iEntry - 1;
      }
      if (slot.m_iCheck != check) continue;
      const std::string_view learnt = m_Entries[slot.m_iEntry - 1];
      if (learnt.size() != bytes.size()) continue;
      ++counts.m_iByteCompares;
      if (memcmp(learnt.data(), bytes.data(), bytes.size()) == 0) return slot.m_iEntry - 1;
    }
    return kNone;
  }
  std::string_view Bytes(uint32_t entry) const { return m_Entries[entry]; }
  size_t Size() const { return m_Entries.size(); }

  // Every byte counts, eight at a time: two starts of one length that differ in one word
  // never share a hash.
  static uint64_t Hash(std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    uint64_t h = 0x9E3779B97F4A7C15ull * (n + 1);
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t word;
      memcpy(&word, p, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    if (n) {
      uint64_t word = 0;
      memcpy(&word, p, n);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }

 private:
  struct Slot {
    uint32_t m_iCheck;  // the upper half of the start's hash
    uint32_t m_iEntry;  // its entry + 1; 0 for a free slot
  };
  size_t m_iCapacity;         // a power of two
  std::vector<Slot> m_Slots;  // made at the first look-up
  std::deque<std::string> m_Bytes;
  std::vector<std::string_view> m_Entries;  // in m_Bytes
};

// One batch text read in a single pass over its bytes, without a tree: the common forms
// of a batch file (what the editor writes, and the like) are checked and read at once;
// anything else is left to TinyXML (RESULT_UNSURE, nothing read or logged).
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
// each object reuses; an object's record is made at its start tag, takes each field as
// its element is read, and is read quietly as its element closes. Once the whole
// text is known good the records are entered in document order, with their log lines;
// the objects that held back a log line, and those skipped, keep their texts to be
// entered then.
class BatchScan {
 public:
  BatchScan(const char* pText, size_t iLength) : m_pText(pText), m_pEnd(pText + iLength), m_Lines(pText, iLength) {}

  VEventBatchParser::eResult Scan(VEventBatchReader& reader) {
    m_pReader = &reader;
    const bool read = m_pEnd > m_pText && Prolog() && Elements() && Epilog();
    // The reader of the objects' fields leaves the thread's table to those that enter them.
    m_bFieldsOpen = false;
    m_OpenFields.reset();
    return read ? VEventBatchParser::RESULT_READ : VEventBatchParser::RESULT_UNSURE;
  }

  // What the learnt starts took.
  VEventBatchParser::ScanCounts Counts() const {
    VEventBatchParser::ScanCounts counts = m_Counts;
    counts.m_iLearntTags = m_TagStarts.Size();
    counts.m_iLearntHeads = m_HeadStarts.Size();
    return counts;
  }

  // Enters the records read, in document order, with the log lines of reading them.
  void Enter(VEventBatchReader& reader) {
    reader.Reserve(m_Objects.size());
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
      // The record of the type its type text gave (an object read by its learnt start tag
      // has none kept).
      std::unique_ptr<VEventObjectInfo> record = reader.CreateRecordOfType(object.m_iType);
      if (!record) continue;
      fields.UseLayoutOf(*record);
      for (size_t f = object.m_iFirstField; f < object.m_iFirstField + object.m_iFieldCount; ++f)
        fields.AddField(Name(texts, m_Fields[f]), m_Fields[f].m_iNameLength, Text(texts, m_Fields[f].m_iValue));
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
#ifdef __SSE2__
  static unsigned ValueStops(const char* p, __m128i quote) {
    const __m128i b = Load(p);
    return (unsigned)_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, _mm_setzero_si128())),
                     _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('<')), _mm_cmpeq_epi8(b, _mm_set1_epi8('&')))));
  }
#endif
  const char* SkipValue(const char* p, char quote) const {
#ifdef __SSE2__
    const __m128i q = _mm_set1_epi8(quote);
    // Most values end within 16 bytes, nearly all within 32: those are told in one or two
    // steps, whatever their length.
    if (m_pEnd - p >= 32) {
      const unsigned first = ValueStops(p, q);
      if (first) return p + __builtin_ctz(first);
      const unsigned second = ValueStops(p + 16, q);
      if (second) return p + 16 + __builtin_ctz(second);
      p += 32;
    }
    for (; m_pEnd - p >= 16; p += 16) {
      const unsigned found = ValueStops(p, q);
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
        if (top.m_eKind == KIND_OBJECT) CloseObject(m_Objects.back());
        if (--depth == 0) break;
      } else if (depth && depth < XMLHelper::MAX_NESTING_DEPTH && open[depth - 1].m_eKind == KIND_BATCH && KnownObjectTag(p)) {
        // An object whose start tag is the learnt one that followed the last object's tag,
        // typed in a batch of this kind: its bytes are those read the long way before, and
        // so is what they give (its name, its type).
        ObjectTag* const tag = m_pTag->m_pNext;
        const char* const name = p + 1;
        m_Texts.Clear();
        m_Objects.push_back({nullptr, nullptr, (size_t)(p - m_pText), m_Batches.size() - 1, m_Fields.size(), 0, Here(),
                             kNone, -1, 0, false});
        m_Texts.Append(name, tag->m_iNameLength, (size_t)(m_pEnd - name));
        m_pTag = tag;
        m_iField = 0;
        OpenObject(m_Objects.back(), tag);
        open[depth++] = {name, tag->m_iNameLength, KIND_OBJECT};
        p += tag->m_Bytes.size();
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
          m_Fields.push_back({Here(), (uint32_t)nameLength, kNone, kNone});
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
          if (closed) {
            OpenObject(m_Objects.back(), nullptr);
            CloseObject(m_Objects.back());
          } else {
            BeginFields(p, (size_t)(q - p));
            OpenObject(m_Objects.back(), m_pTag);
          }
        } else if (parent == KIND_OBJECT) {
          m_Fields.back().m_iValue = found;
          if (m_bFieldsOpen)
            m_OpenFields->AddField(Name(m_Texts.Data(), m_Fields.back()), nameLength, Text(m_Texts.Data(), found));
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
      if (depth && depth < XMLHelper::MAX_NESTING_DEPTH && open[depth - 1].m_eKind == KIND_OBJECT) KnownFields(p);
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
  // "/>" or " />" at once. Those are the bytes the long way read before, so what it read
  // holds again: the same name, the other attributes the same and each once, "value"
  // last; only the value is new. (The text before a field element holds no "<", so the
  // bytes alone tell where its name starts and ends.)
  struct FieldHead {
    std::string_view m_Bytes;  // in m_HeadStarts
    uint32_t m_iNameLength;
    const char* m_szName;  // its name, terminated (in m_HeadNames)
  };
  // The record field that a field element read by its head stands for, kept per place
  // for the layout it was found in (a start tag can open objects of other kinds in other
  // batches): the head's bytes hold the element's name, so the same head at the same place
  // under the same layout is the same field, found without its name being looked for.
  struct HeadField {
    const void* m_pLayout;  // null: none found yet
    uint32_t m_iHead;
    int32_t m_iField;  // the layout's field, -1 for one the record does not read
  };
  struct ObjectTag {
    std::string_view m_Bytes;             // in m_TagStarts
    size_t m_iNameLength = 0;             // of the element name after its "<"
    std::vector<uint32_t> m_Heads;        // the head of its field elements in turn (kNone: none learnt)
    std::vector<HeadField> m_HeadFields;  // beside m_Heads
    ObjectTag* m_pNext = nullptr;         // the tag of the object that followed one of this tag last
    // The type its bytes give in a batch of a kind (the kind's type attribute), once found.
    bool m_bTyped = false;
    const char* m_szTypeAttribute = nullptr;
    int m_iType = -1;
  };

  // Whether the bytes at p are the start tag that followed the last object's tag, typed in
  // a batch of this kind.
  bool KnownObjectTag(const char* p) const {
    const ObjectTag* const tag = m_pTag ? m_pTag->m_pNext : nullptr;
    if (!tag || !tag->m_bTyped || tag->m_szTypeAttribute != m_szTypeAttribute) return false;
    const size_t n = tag->m_Bytes.size();
    return (size_t)(m_pEnd - p) > n && SameStart(p, tag->m_Bytes.data(), n);
  }

  // An object element opened with the start tag [tag, tag + length): its fields follow.
  void BeginFields(const char* tag, size_t length) {
    ObjectTag* const previous = m_pTag;
    m_iField = 0;
    m_pTag = nullptr;
    if (length > VEventBatchParser::kLongestStart) return;
    // Files list objects in runs and patterns: the tag that followed last is tried first.
    ObjectTag* next = previous ? previous->m_pNext : nullptr;
    if (!next || next->m_Bytes.size() != length || memcmp(next->m_Bytes.data(), tag, length) != 0) {
      bool added = false;
      const uint32_t entry = m_TagStarts.FindOrAdd(std::string_view(tag, length), added, m_Counts);
      if (added) {
        m_Tags.emplace_back();
        m_Tags.back().m_Bytes = m_TagStarts.Bytes(entry);
        size_t name = 1;
        while (name < length && (kByteClass[(unsigned char)tag[name]] & CLASS_NAME)) ++name;
        m_Tags.back().m_iNameLength = name - 1;
      }
      next = entry == kNone ? nullptr : &m_Tags[entry];
    }
    if (previous) previous->m_pNext = next;
    m_pTag = next;
  }

  // A field element read the long way, after the text at p; `head` is the length of its
  // learnable start from p (0 when it has none), its name `nameAt` bytes from p.
  void LearnField(const char* p, size_t head, size_t nameAt, size_t nameLength) {
    const size_t at = m_iField++;
    if (!m_pTag || at >= VEventBatchParser::kMaxLearntFields) return;
    uint32_t index = kNone;
    if (head && head <= VEventBatchParser::kLongestStart) {
      bool added = false;
      index = m_HeadStarts.FindOrAdd(std::string_view(p, head), added, m_Counts);
      if (added) {
        m_HeadNames.emplace_back(p + nameAt, nameLength);
        m_Heads.push_back({m_HeadStarts.Bytes(index), (uint32_t)nameLength, m_HeadNames.back().c_str()});
      }
    }
    if (m_pTag->m_Heads.size() <= at) m_pTag->m_Heads.resize(at + 1, kNone);
    m_pTag->m_Heads[at] = index;
  }

  // Whether the n bytes at p (readable) are those at head. A head of 16 to 64 bytes (most
  // are 30 to 60) takes four compares of sixteen bytes whatever its length, the later ones
  // overlapping the earlier; a longer one takes them in a loop.
  static bool SameStart(const char* p, const char* head, size_t n) {
#ifdef __SSE2__
    if (n >= 16) {
      if (n <= 64) return SameSixtyFour(p, head, n);
      for (size_t at = 0; at + 64 < n; at += 64)
        if (!SameSixtyFour(p + at, head + at, 64)) return false;
      return SameSixtyFour(p + (n - 64), head + (n - 64), 64);
    }
#endif
    return memcmp(p, head, n) == 0;
  }
#ifdef __SSE2__
  // The same for 16 <= n <= 64 bytes.
  static bool SameSixtyFour(const char* p, const char* head, size_t n) {
    const size_t last = n - 16;
    const size_t second = last < 16 ? last : 16, third = last < 32 ? last : 32;
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(Load(p), Load(head)), _mm_cmpeq_epi8(Load(p + second), Load(head + second))),
        _mm_and_si128(_mm_cmpeq_epi8(Load(p + third), Load(head + third)), _mm_cmpeq_epi8(Load(p + last), Load(head + last))));
    return _mm_movemask_epi8(same) == 0xFFFF;
  }
#endif

  // Reads the text at p (after a tag inside an object element) and the field element
  // after it, and so on, while they start as the object's tag had them there before; p
  // stays before the first that does not.
  void KnownFields(const char*& p) {
    ObjectTag* const tag = m_pTag;
    if (!tag) return;
    // The loop works on its own copies of what it reads (the texts it writes could be
    // any memory to the compiler).
    const uint32_t* const heads = tag->m_Heads.data();
    const size_t count = tag->m_Heads.size();
    const FieldHead* const learnt = m_Heads.data();
    const char* const end = m_pEnd;
    const char* at = p;
    size_t field = m_iField;
    for (; field < count; ++field) {
      const uint32_t index = heads[field];
      if (index == kNone) break;
      const FieldHead& head = learnt[index];
      const size_t n = head.m_Bytes.size();
      if ((size_t)(end - at) <= n || !SameStart(at, head.m_Bytes.data(), n)) break;
      const char quote = head.m_Bytes.back();
      const char* const value = at + n;
      const char* const e = SkipValue(value, quote);
      if (e == end || *e != quote) break;  // a reference, "<" or the end: the long way
      const char* close;
      if (end - e >= 4 && e[1] == ' ' && e[2] == '/' && e[3] == '>')
        close = e + 4;
      else if (end - e >= 3 && e[1] == '/' && e[2] == '>')
        close = e + 3;
      else
        break;
      // Its name is the head's.
      const uint32_t text = Here();
      m_Fields.push_back({kNone, head.m_iNameLength, text, index});
      m_Texts.Append(value, (size_t)(e - value), (size_t)(end - value));
      if (m_bFieldsOpen) EnterKnownField(field, index, m_Texts.Data() + text);
      at = close;
    }
    m_iField = field;
    p = at;
  }

  // The record of an object whose start tag was read (`tag`: the learnt start tag it was
  // opened with, null for none), made at once: its fields are entered into m_OpenFields as
  // their elements are read, and it is read quietly as its element closes (CloseObject).
  struct Object;
  void OpenObject(Object& object, ObjectTag* tag) {
    m_pOpenTag = nullptr;
    // Its type text stands in the tag's bytes: the same tag in a batch of the same kind
    // has the same type.
    if (tag && tag->m_bTyped && tag->m_szTypeAttribute == m_szTypeAttribute) {
      object.m_iType = tag->m_iType;
      object.m_pRecord = m_pReader->CreateRecordOfType(tag->m_iType);
    } else {
      object.m_pRecord = m_pReader->CreateRecord(Text(m_Texts.Data(), object.m_iTypeText), object.m_iType);
      if (tag) {
        tag->m_bTyped = true;
        tag->m_szTypeAttribute = m_szTypeAttribute;
        tag->m_iType = object.m_iType;
      }
    }
    if (!object.m_pRecord) return;
    // One reader serves every object in turn.
    if (m_OpenFields) m_OpenFields->Restart();
    else m_OpenFields.emplace();
    VEventInfoXMLReader& fields = *m_OpenFields;
    m_bFieldsOpen = true;
    fields.SetQuiet(true);
    fields.UseLayoutOf(*object.m_pRecord);
    // The fields read by a head were read under the object's start tag.
    m_pOpenLayout = fields.GetLayoutKey();
    m_pOpenTag = m_pOpenLayout ? tag : nullptr;
  }

  // The field element at place `at` of the open object, read by its learnt start `head`,
  // with its value text (its name is the head's).
  void EnterKnownField(size_t at, uint32_t head, const char* value) {
    VEventInfoXMLReader& fields = *m_OpenFields;
    const FieldHead& learnt = m_Heads[head];
    ObjectTag* const tag = m_pOpenTag;
    if (!tag) return fields.AddField(learnt.m_szName, learnt.m_iNameLength, value);
    if (tag->m_HeadFields.size() <= at) tag->m_HeadFields.resize(tag->m_Heads.size(), HeadField{nullptr, kNone, -1});
    HeadField& known = tag->m_HeadFields[at];
    if (known.m_pLayout != m_pOpenLayout || known.m_iHead != head)
      known = {m_pOpenLayout, head, fields.FindLayoutField(learnt.m_szName, learnt.m_iNameLength)};
    // A field of the layout needs no name.
    fields.AddLayoutField(known.m_iField, known.m_iField >= 0 ? nullptr : learnt.m_szName, value);
  }

  // The open object's element closed: its record is read quietly. An object that held back
  // a log line, or that is skipped, keeps its texts to be entered with its log lines.
  void CloseObject(Object& object) {
    if (object.m_pRecord) {
      const bool read = object.m_pRecord->ReadFields(*m_OpenFields);
      object.m_bHeldBack = m_OpenFields->HasHeldBackLog() || !read;
      if (object.m_bHeldBack) object.m_pRecord.reset();
      else object.m_iKey = object.m_pRecord->m_iGenerateID;  // while the record is at hand
      m_bFieldsOpen = false;
    }
    m_pOpenTag = nullptr;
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
    uint32_t m_iName;  // kNone when it is its head's
    uint32_t m_iNameLength;
    uint32_t m_iValue;  // kNone without a "value" attribute
    uint32_t m_iHead;   // the learnt start it was read by, kNone when read the long way
  };
  // A field's name, terminated.
  const char* Name(const char* texts, const Field& field) const {
    return field.m_iName == kNone ? m_Heads[field.m_iHead].m_szName : texts + field.m_iName;
  }
  std::deque<std::string> m_BatchTypes;
  std::vector<const char*> m_Batches;  // each batch's "eventtype" text, null when missing
  std::deque<std::string> m_Kept;
  std::vector<Object> m_Objects;
  std::vector<Field> m_Fields;
  // The learnt starts of field elements (FieldHead) and of object elements (ObjectTag),
  // each at its entry's index in its table.
  VEventBatchParser::ScanCounts m_Counts;
  LearntStarts m_HeadStarts{VEventBatchParser::kMaxLearntHeads};
  std::vector<FieldHead> m_Heads;
  std::deque<std::string> m_HeadNames;
  LearntStarts m_TagStarts{VEventBatchParser::kMaxLearntTags};
  std::deque<ObjectTag> m_Tags;
  ObjectTag* m_pTag = nullptr;  // of the object element open, null when it is not learnt
  size_t m_iField = 0;          // its field elements so far
  // The open object's fields, when it has a record, and the layout and tag they are
  // entered by (no tag: by their names).
  std::optional<VEventInfoXMLReader> m_OpenFields;  // made for the first object, restarted for each
  bool m_bFieldsOpen = false;
  const void* m_pOpenLayout = nullptr;
  ObjectTag* m_pOpenTag = nullptr;
};

}  // namespace

VEventBatchParser::eResult VEventBatchParser::Scan(const char* pText, size_t iLength, VEventInfoTable& table,
                                                   const char* szFileName, ScanCounts* pCounts) {
  // Nothing reaches the table or the log unless the whole text reads alike.
  BatchScan text(pText, iLength);
  VEventBatchReader reader(table, szFileName);
  const eResult result = text.Scan(reader);
  if (pCounts) *pCounts = text.Counts();
  if (result != RESULT_READ) return result;
  text.Enter(reader);
  reader.Finish();
  return RESULT_READ;
}
