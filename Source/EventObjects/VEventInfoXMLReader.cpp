#include "EventObjects/VEventInfoXMLReader.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <typeinfo>
#include <utility>

#include <tinyxml.h>

#include "Base/VLibraryStatic.h"
#include "Base/VStringUtil.h"
#include "Base/hkvMath.h"
#include "EventObjects/VEventObjectInfo.h"
#include "EventObjects/VTextLineCounter.h"
#include "Plugin/CDebugLog.h"

namespace {
// Longest text a record's text field holds.
constexpr int kMaxTextLength = 127;

// Copies a text into a fixed field of `size` bytes (zero-filled first): at most
// min(size - 1, 127) bytes, never splitting a UTF-8 sequence. False when it was cut.
bool CopyText(char* dest, int size, const char* src) {
  if (!dest || size <= 0) return false;
  // The copy zero-fills its part of the field first; the rest of a longer field is zeroed here.
  const size_t part = (size_t)(size - 1 < kMaxTextLength ? size : kMaxTextLength + 1);
  if ((size_t)size > part) memset(dest + part, 0, (size_t)size - part);
  return VStringUtil::CopyToField(dest, part, src);
}
}  // namespace

namespace {
// The tables that readers gave back, a few kept for the next readers of any thread (a batch load
// makes a reader or two, and a reader inside a reader takes a table of its own): shared under a
// lock, nothing of a thread's own, so nothing waits for a thread's end and the library's unload
// frees them. Kept whole at the process's exit (Base/VLibraryStatic.h).
struct TablePool {
  static constexpr size_t kKept = 4;
  using Kept = std::unique_ptr<void, void (*)(void*)>;  // a table, with its reader's deletion
  std::mutex m_Lock;
  std::vector<Kept> m_Free;
};
TablePool& Pool() {
  static VLibraryStatic<TablePool> s_Pool;
  return *s_Pool;
}
}  // namespace

VEventInfoXMLReader::Table* VEventInfoXMLReader::TakeTable() {
  TablePool& pool = Pool();
  {
    const std::lock_guard<std::mutex> lock(pool.m_Lock);
    if (!pool.m_Free.empty()) {
      Table* table = static_cast<Table*>(pool.m_Free.back().release());
      pool.m_Free.pop_back();
      return table;
    }
  }
  return new Table();
}

void VEventInfoXMLReader::GiveBackTable(Table* pTable) {
  TablePool& pool = Pool();
  {
    const std::lock_guard<std::mutex> lock(pool.m_Lock);
    if (pool.m_Free.size() < TablePool::kKept) {
      if (pool.m_Free.capacity() < TablePool::kKept) pool.m_Free.reserve(TablePool::kKept);
      pool.m_Free.emplace_back(pTable, [](void* p) { delete static_cast<Table*>(p); });
      return;
    }
  }
  delete pTable;
}

VEventInfoXMLReader::VEventInfoXMLReader() {
  m_pTable = TakeTable();
  NextGeneration();
  if (m_pTable->m_Slots.size() < 256) Grow(256);
  m_iMask = (uint32_t)m_pTable->m_Slots.size() - 1;
}

void VEventInfoXMLReader::NextGeneration() {
  if (++m_pTable->m_iGeneration == 0) {
    // After four billion readers the generations start again on an empty table.
    for (Slot& slot : m_pTable->m_Slots) slot.m_iGeneration = 0;
    for (LayoutField& field : m_pTable->m_LayoutFields) field.m_iGeneration = 0;
    m_pTable->m_iGeneration = 1;
  }
}

void VEventInfoXMLReader::Restart() {
  m_pTable->m_Others.clear();
  m_pTable->m_Overflow.clear();
  NextGeneration();
  m_iMask = (uint32_t)m_pTable->m_Slots.size() - 1;
  m_iCount = 0;
  m_pLayout = nullptr;
  m_iLayoutFields = 0;
  m_pAsks = nullptr;
  m_iAsks = 0;
  m_iNextCall = 0;
  m_iNextField = 0;
  m_bRefused = false;
  m_bQuiet = false;
  m_bHeldBack = false;
  m_iSlotVisits = 0;
  m_iLine = 0;
  m_pLines = nullptr;
  m_iPosition = 0;
}

VEventInfoXMLReader::VEventInfoXMLReader(const TiXmlElement* pObject) : VEventInfoXMLReader() {
  if (!pObject) return;
  SetLine(pObject->Row());
  // The child elements in document order (without TinyXML's virtual type checks).
  for (const TiXmlNode* n = pObject->FirstChild(); n; n = n->NextSibling()) {
    if (n->Type() != TiXmlNode::TINYXML_ELEMENT) continue;
    const TiXmlElement* e = static_cast<const TiXmlElement*>(n);
    // An element holds an attribute once; the editor writes "value" last.
    const char* value = nullptr;
    const TiXmlAttribute* last = e->LastAttribute();
    if (last && last->NameTStr() == "value") {
      value = last->Value();
    } else {
      for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (a->NameTStr() == "value") {
          value = a->Value();
          break;
        }
    }
    AddField(e->Value(), e->ValueTStr().length(), value);
  }
}

VEventInfoXMLReader::~VEventInfoXMLReader() {
  m_pTable->m_Others.clear();
  m_pTable->m_Overflow.clear();
  GiveBackTable(m_pTable);
}

void VEventInfoXMLReader::SetLine(int iLine) {
  m_iLine = iLine;
  m_pLines = nullptr;
}

void VEventInfoXMLReader::SetLine(const VTextLineCounter* pLines, size_t iPosition) {
  m_iLine = 0;
  m_pLines = pLines;
  m_iPosition = iPosition;
}

int VEventInfoXMLReader::GetLine() const {
  if (m_pLines) {
    m_iLine = m_pLines->GetLine(m_iPosition);
    m_pLines = nullptr;
  }
  return m_iLine;
}

uint32_t VEventInfoXMLReader::Hash(const char* name) { return Hash(name, strlen(name)); }

uint32_t VEventInfoXMLReader::Hash(const char* name, size_t length) {
  // Every byte of the name, eight at a time (names of one length that differ in one
  // word never share a hash); equal hashes are told apart by their names.
  uint64_t h = 0x9E3779B97F4A7C15ull * (length + 1);
  for (; length >= 8; name += 8, length -= 8) {
    uint64_t word;
    memcpy(&word, name, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (length) {
    uint64_t word = 0;
    memcpy(&word, name, length);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return (uint32_t)(h ^ (h >> 33));
}

namespace {
// Whether n bytes at a and b are the same (names are short: two words cover most).
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  uint64_t x, y;
  memcpy(&x, a, 8);
  memcpy(&y, b, 8);
  if (x != y) return false;
  if (n > 16) return memcmp(a + 8, b + 8, n - 8) == 0;
  memcpy(&x, a + n - 8, 8);
  memcpy(&y, b + n - 8, 8);
  return x == y;
}
}  // namespace

namespace {
// The plain forms of values that VStringUtil reads at once (ParseInt, ParseUInt,
// ParseFloatChecked, ParseFloatListChecked), read here with its arithmetic: a text of
// such a form gets the very value VStringUtil gives it; any other text is left to it.

// An optional "-" and one to nine digits, nothing else.
inline bool ReadPlainInt(const char* p, int32_t& value) {
  const bool negative = *p == '-';
  if (negative) ++p;
  int32_t v = 0, digits = 0;
  for (; (unsigned)(*p - '0') < 10u; ++p) {
    if (++digits > 9) return false;
    v = v * 10 + (*p - '0');
  }
  if (*p || !digits) return false;
  value = negative ? -v : v;
  return true;
}

// One to nine digits, nothing else.
inline bool ReadPlainUInt(const char* p, uint32_t& value) {
  uint32_t v = 0;
  const char* const first = p;
  for (; (unsigned)(*p - '0') < 10u; ++p) v = v * 10 + (uint32_t)(*p - '0');
  const size_t digits = (size_t)(p - first);
  if (*p || !digits || digits > 9) return false;
  value = v;
  return true;
}

// Three plain decimals between single "," or "/", nothing else.
inline bool ReadPlainVec3(const char* p, hkvVec3& value) {
  float v[3];
  for (int i = 0;; ++i) {
    p = VStringUtil::ScanPlainDecimal<false>(p, nullptr, v[i]);
    if (!p) return false;
    if (i == 2) break;
    if (*p != ',' && *p != '/') return false;
    ++p;
  }
  if (*p) return false;
  value.set(v[0], v[1], v[2]);
  return true;
}
}  // namespace

// The items of an enumeration's list (comma-separated), for the names as they are written.
struct VEventInfoXMLReader::EnumItems {
  const char* m_szItems = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> m_Items;  // each item's start and length
  bool m_bDistinct = false;  // no two items are the same in any letter case
  explicit EnumItems(const char* szItems) : m_szItems(szItems) {
    if (!szItems) return;
    for (uint32_t at = 0;;) {
      uint32_t length = 0;
      while (szItems[at + length] && szItems[at + length] != ',') ++length;
      m_Items.emplace_back(at, length);
      if (!szItems[at + length]) break;
      at += length + 1;
    }
    m_bDistinct = true;
    for (size_t i = 0; i < m_Items.size(); ++i)
      for (size_t j = i + 1; j < m_Items.size(); ++j)
        if (m_Items[i].second == m_Items[j].second &&
            strncasecmp(szItems + m_Items[i].first, szItems + m_Items[j].first, m_Items[i].second) == 0)
          m_bDistinct = false;
  }
  // The item that is the name byte for byte, -1 for none (and for an empty name). With
  // distinct items it is the first the name matches in any letter case, as
  // FindEventEnumItem answers.
  int Find(const char* szName) const {
    if (!m_bDistinct || !*szName) return -1;
    for (size_t i = 0; i < m_Items.size(); ++i) {
      // The name's bytes while they are the item's (an item holds no NUL), then its end.
      const char* const item = m_szItems + m_Items[i].first;
      const uint32_t length = m_Items[i].second;
      uint32_t same = 0;
      while (same < length && item[same] == szName[same]) ++same;
      if (same == length && !szName[length]) return (int)i;
    }
    return -1;
  }
};

// What a record's Exchange asks for, in turn, with the field it fills (its offset in the
// record); asks for fields that only the stored image carries are left out (the reader
// leaves them as they are).
// Eight bytes each: the steps of every record class stay in few cache lines.
struct VEventInfoXMLReader::Step {
  enum eKind : uint8_t { KIND_INT, KIND_UINT, KIND_FLOAT, KIND_BOOL, KIND_ENUM, KIND_TEXT, KIND_VEC3, KIND_LAYER };
  eKind m_eKind;
  uint16_t m_iField;   // the layout's field of the name (the name is the field's)
  uint16_t m_iOffset;  // of the value in the record
  uint16_t m_iExtra;   // an enumeration's items in the layout, a text field's size
};

struct VEventInfoXMLReader::Layout {
  std::vector<const char*> m_Asks;  // the names Exchange asks for, in its order
  std::vector<Ask> m_Asked;         // each with its field
  std::vector<const char*> m_Names;    // the fields, each name once
  std::vector<uint32_t> m_Lengths;
  std::vector<uint32_t> m_Hashes;
  std::vector<uint16_t> m_Index;  // open addressing by hash: field + 1, 0 for free
  // The record class the layout was made from, its steps and its enumerations' items.
  const std::type_info* m_pClass = nullptr;
  std::vector<Step> m_Steps;
  std::vector<EnumItems> m_Items;
  uint32_t m_iMask = 0;
  // The field that followed each field (at 1 + its number; at 0 the first) in the last
  // object read: files list the fields in their own order, the same for every object of
  // a class. Only a guess, tried first (shared by the threads that read).
  std::unique_ptr<std::atomic<uint16_t>[]> m_Follows;

  uint32_t Follower(uint32_t previous) const { return m_Follows[previous].load(std::memory_order_relaxed); }
  void SetFollower(uint32_t previous, int field) const {
    if (Follower(previous) != (uint16_t)field) m_Follows[previous].store((uint16_t)field, std::memory_order_relaxed);
  }

  // The field of a name of that length, -1 for none; the expected one is tried first.
  int Find(const char* name, size_t length, uint32_t expected) const {
    if (expected < m_Names.size() && m_Lengths[expected] == length && SameBytes(m_Names[expected], name, length))
      return (int)expected;
    const uint32_t hash = Hash(name, length);
    for (uint32_t i = hash & m_iMask; m_Index[i]; i = (i + 1) & m_iMask) {
      const uint16_t field = (uint16_t)(m_Index[i] - 1);
      if (m_Hashes[field] == hash && m_Lengths[field] == length && SameBytes(m_Names[field], name, length)) return field;
    }
    return -1;
  }
  int Find(const char* name, uint32_t expected) const { return Find(name, strlen(name), expected); }
};

namespace {
// Notes the names a record's Exchange asks for, with what it asks for (the kind, the
// field's offset in the record, an enumeration's items, a text's size), leaving the
// record as it is.
class FieldNameCollector : public IVEventInfoExchange {
 public:
  struct Asked {
    int m_iKind;  // VEventInfoXMLReader::Step::eKind
    size_t m_iOffset;
    const char* m_szItems;
    int m_iSize;
  };
  FieldNameCollector(const void* pRecord, std::vector<const char*>& names, std::vector<Asked>& asked)
      : m_pRecord(static_cast<const char*>(pRecord)), m_Names(names), m_Asked(asked) {}
  void Int(const char* name, int32_t& v) override { Add(name, 0, &v); }
  void UInt(const char* name, uint32_t& v) override { Add(name, 1, &v); }
  void Float(const char* name, float& v) override { Add(name, 2, &v); }
  void Bool(const char* name, int32_t& v) override { Add(name, 3, &v); }
  void Enum(const char* name, int32_t& v, const char* items) override { Add(name, 4, &v, items); }
  void Text(const char* name, char* text, int size) override { Add(name, 5, text, nullptr, size); }
  void Vec3(const char* name, hkvVec3& v) override { Add(name, 6, &v); }
  void Layer(const char* name, int32_t& v) override { Add(name, 7, &v); }
  void Bytes(uint8_t*, int) override {}

 private:
  void Add(const char* name, int kind, const void* field, const char* items = nullptr, int size = 0) {
    if (!name) return;
    m_Names.push_back(name);
    m_Asked.push_back({kind, (size_t)(static_cast<const char*>(field) - m_pRecord), items, size});
  }
  const char* m_pRecord;
  std::vector<const char*>& m_Names;
  std::vector<Asked>& m_Asked;
};
}  // namespace

const VEventInfoXMLReader::Layout* VEventInfoXMLReader::LayoutOf(const VEventObjectInfo& info) {
  // Every record class of the batch file, by object type and type number, made at once.
  struct Layouts {
    Layout m_Boxes[eEventBoxType_Max];
    Layout m_Points[eEventPointType_Count + 1];
    Layouts() {
      for (int t = 0; t < eEventBoxType_Max; ++t) Make(m_Boxes[t], "EventBox", t);
      for (int t = 0; t <= eEventPointType_Count; ++t) Make(m_Points[t], "EventPoint", t);
    }
    static void Make(Layout& layout, const char* kind, int type) {
      std::unique_ptr<VEventObjectInfo> record(CreateEventObjectInfo(kind, type));
      if (!record) return;
      std::vector<FieldNameCollector::Asked> asked;
      FieldNameCollector collector(record.get(), layout.m_Asks, asked);
      record->Exchange(collector);
      size_t size = 16;
      while (size < layout.m_Asks.size() * 2) size *= 2;
      layout.m_Index.assign(size, 0);
      layout.m_iMask = (uint32_t)size - 1;
      for (const char* name : layout.m_Asks) {
        int field = layout.Find(name, UINT32_MAX);
        if (field < 0) {
          field = (int)layout.m_Names.size();
          layout.m_Names.push_back(name);
          layout.m_Lengths.push_back((uint32_t)strlen(name));
          layout.m_Hashes.push_back(Hash(name));
          uint32_t i = layout.m_Hashes.back() & layout.m_iMask;
          while (layout.m_Index[i]) i = (i + 1) & layout.m_iMask;
          layout.m_Index[i] = (uint16_t)(field + 1);
        }
        layout.m_Asked.push_back({name, (uint32_t)field});
      }
      // Steps are made for records whose fields, offsets and text sizes fit sixteen bits;
      // others are read by their Exchange.
      bool fits = layout.m_Names.size() <= UINT16_MAX;
      for (const FieldNameCollector::Asked& a : asked)
        fits = fits && a.m_iOffset <= UINT16_MAX && a.m_iSize >= 0 && a.m_iSize <= UINT16_MAX;
      const VEventObjectInfo& sample = *record;
      if (fits) layout.m_pClass = &typeid(sample);
      for (size_t i = 0; fits && i < asked.size(); ++i) {
        const FieldNameCollector::Asked& a = asked[i];
        Step step{(Step::eKind)a.m_iKind, (uint16_t)layout.m_Asked[i].m_iField, (uint16_t)a.m_iOffset, (uint16_t)a.m_iSize};
        if (a.m_iKind == Step::KIND_ENUM) {
          step.m_iExtra = (uint16_t)layout.m_Items.size();
          layout.m_Items.emplace_back(a.m_szItems);
        }
        layout.m_Steps.push_back(step);
      }
      layout.m_Follows.reset(new std::atomic<uint16_t>[layout.m_Names.size() + 1]);
      for (size_t i = 0; i <= layout.m_Names.size(); ++i) layout.m_Follows[i].store((uint16_t)i);
    }
  };
  static const Layouts s_layouts;
  const int type = info.GetTypeNumber();
  const Layout* layout = nullptr;
  if (info.m_eObjectType == eEventObjectType_Box && type >= 0 && type < eEventBoxType_Max) layout = &s_layouts.m_Boxes[type];
  if (info.m_eObjectType == eEventObjectType_Point && type >= 0 && type <= eEventPointType_Count)
    layout = &s_layouts.m_Points[type];
  return layout && !layout->m_Names.empty() ? layout : nullptr;
}

void VEventInfoXMLReader::UseLayoutOf(const VEventObjectInfo& info) {
  if (m_iCount || m_pLayout) return;  // fields already entered stay where they are
  m_pLayout = LayoutOf(info);
  m_iLayoutFields = m_pLayout ? (uint32_t)m_pLayout->m_Names.size() : 0;
  m_pAsks = m_pLayout ? m_pLayout->m_Asked.data() : nullptr;
  m_iAsks = m_pLayout ? (uint32_t)m_pLayout->m_Asked.size() : 0;
  m_pTable->m_Others.clear();
  if (m_pLayout && m_pTable->m_LayoutFields.size() < m_pLayout->m_Names.size())
    m_pTable->m_LayoutFields.resize(m_pLayout->m_Names.size(), LayoutField{nullptr, 0});
}

void VEventInfoXMLReader::AddField(const char* name, const char* value) {
  if (name) AddField(name, strlen(name), value);
}

int VEventInfoXMLReader::FindLayoutField(const char* name, size_t length) const {
  return m_pLayout && name ? m_pLayout->Find(name, length, m_pLayout->Follower(m_iNextField)) : -1;
}

void VEventInfoXMLReader::AddOtherField(int field, const char* name, const char* value) {
  // A field the record does not read: kept aside, found by a walk when it is asked for.
  if (!name) return;
  if (m_pLayout && field < 0) m_pTable->m_Others.push_back({name, value});
  else AddField(name, value);  // not a field of the layout in use: entered by its name
}

void VEventInfoXMLReader::AddField(const char* name, size_t length, const char* value) {
  if (m_pLayout) {
    const int field = m_pLayout->Find(name, length, m_pLayout->Follower(m_iNextField));
    if (field >= 0) {
      m_pLayout->SetFollower(m_iNextField, field);
      EnterLayoutField((uint32_t)field, value);
    } else {
      m_pTable->m_Others.push_back({name, value});
    }
    return;
  }
  if ((m_iCount + 1) * 2 > m_iMask + 1) Grow((size_t)(m_iMask + 1) * 4);
  Enter(Slot{name, value, Hash(name, length), m_pTable->m_iGeneration});
}

void VEventInfoXMLReader::Enter(const Slot& entry) {
  // Within the name's window of slots, else among the overflow; the first of a name stays.
  const uint32_t generation = m_pTable->m_iGeneration;
  Slot* slots = m_pTable->m_Slots.data();
  uint32_t i = entry.m_iHash & m_iMask;
  for (uint32_t step = 0; step < kWindow; ++step, i = (i + 1) & m_iMask) {
    Slot& slot = slots[i];
    ++m_iSlotVisits;
    if (slot.m_iGeneration == generation) {
      if (slot.m_iHash == entry.m_iHash && strcmp(slot.m_szName, entry.m_szName) == 0) return;
      continue;
    }
    slot = entry;
    ++m_iCount;
    return;
  }
  if (m_pTable->m_Overflow.emplace(std::string_view(entry.m_szName), entry).second) ++m_iCount;
}

void VEventInfoXMLReader::Grow(size_t size) {
  // The taken slots and the overflow go into a table of the new size; the reader keeps
  // its generation.
  std::vector<Slot> taken;
  const uint32_t generation = m_pTable->m_iGeneration;
  for (const Slot& slot : m_pTable->m_Slots)
    if (slot.m_iGeneration == generation) taken.push_back(slot);
  for (const auto& entry : m_pTable->m_Overflow) taken.push_back(entry.second);
  m_pTable->m_Overflow.clear();
  m_pTable->m_Slots.assign(size, Slot{nullptr, nullptr, 0, 0});
  m_iMask = (uint32_t)size - 1;
  m_iCount = 0;
  for (const Slot& slot : taken) Enter(slot);
}

const VEventInfoXMLReader::Slot* VEventInfoXMLReader::Find(const char* name) const {
  if (!name || !m_iCount) return nullptr;
  const uint32_t hash = Hash(name);
  const uint32_t generation = m_pTable->m_iGeneration;
  const Slot* slots = m_pTable->m_Slots.data();
  uint32_t i = hash & m_iMask;
  for (uint32_t step = 0; step < kWindow; ++step, i = (i + 1) & m_iMask) {
    const Slot& slot = slots[i];
    ++m_iSlotVisits;
    if (slot.m_iGeneration != generation) return nullptr;  // nothing is ever removed
    if (slot.m_iHash == hash && strcmp(slot.m_szName, name) == 0) return &slot;
  }
  // A full window: the name went to the overflow, if it was entered.
  const auto found = m_pTable->m_Overflow.find(std::string_view(name));
  return found == m_pTable->m_Overflow.end() ? nullptr : &found->second;
}

bool VEventInfoXMLReader::Lookup(const char* name, const char*& value) const {
  value = nullptr;
  if (!name) return false;
  if (m_pLayout) {
    const int field = m_pLayout->Find(name, UINT32_MAX);
    if (field >= 0) {
      const LayoutField& entry = m_pTable->m_LayoutFields[(size_t)field];
      if (entry.m_iGeneration != m_pTable->m_iGeneration) return false;
      value = entry.m_szValue;
      return true;
    }
  }
  if (m_pLayout) {
    // The first of that name among the fields the record does not read.
    for (size_t i = 0; i < m_pTable->m_Others.size(); ++i)
      if (strcmp(m_pTable->m_Others[i].m_szName, name) == 0) {
        value = m_pTable->m_Others[i].m_szValue;
        return true;
      }
    return false;
  }
  const Slot* slot = Find(name);
  if (slot) value = slot->m_szValue;
  return slot != nullptr;
}

bool VEventInfoXMLReader::HasField(const char* name) const {
  const char* value;
  return Lookup(name, value);
}

const char* VEventInfoXMLReader::FindValue(const char* name) const {
  // The record asks in its layout's order: the next name asked is the same text.
  if (m_iNextCall < m_iAsks && m_pAsks[m_iNextCall].m_szName == name) {
    const LayoutField& entry = m_pTable->m_LayoutFields[m_pAsks[m_iNextCall++].m_iField];
    return entry.m_iGeneration == m_pTable->m_iGeneration ? entry.m_szValue : nullptr;
  }
  const char* value;
  Lookup(name, value);
  return value;
}

bool VEventInfoXMLReader::Loud() {
  if (!m_bQuiet) return true;
  m_bHeldBack = true;
  return false;
}

void VEventInfoXMLReader::Unreadable(const char* name, const char* value, const char* kind) {
  if (Loud())
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not %s; the field stays 0",
                        GetLine(), name, value, kind);
}

void VEventInfoXMLReader::Refuse(const char* name, const char* value) {
  if (!m_bRefused && Loud())
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not a finite number; the object is skipped",
                          GetLine(), name, value);
  m_bRefused = true;
}

void VEventInfoXMLReader::Int(const char* name, int32_t& value) {
  if (!name) return;  // only the stored image carries it
  IntFrom(name, FindValue(name), value);
}

void VEventInfoXMLReader::IntFrom(const char* name, const char* text, int32_t& value) {
  value = 0;
  if (text && !VStringUtil::ParseInt(text, value)) {
    value = 0;
    Unreadable(name, text, "an integer");
  }
}

void VEventInfoXMLReader::UInt(const char* name, uint32_t& value) {
  if (!name) return;  // only the stored image carries it
  UIntFrom(name, FindValue(name), value);
}

void VEventInfoXMLReader::UIntFrom(const char* name, const char* text, uint32_t& value) {
  value = 0;
  if (!text) return;
  // A negative number is taken as its 32-bit pattern.
  int32_t negative = 0;
  if (VStringUtil::ParseUInt(text, value)) return;
  if (VStringUtil::ParseInt(text, negative) && negative < 0) {
    value = (uint32_t)negative;
  } else {
    value = 0;
    Unreadable(name, text, "an unsigned integer");
  }
}

void VEventInfoXMLReader::Float(const char* name, float& value) {
  if (!name) return;  // only the stored image carries it (planes are computed)
  FloatFrom(name, FindValue(name), value);
}

void VEventInfoXMLReader::FloatFrom(const char* name, const char* text, float& value) {
  value = 0.0f;
  if (!text) return;
  switch (VStringUtil::ParseFloatChecked(text, value)) {
    case VStringUtil::NUMBER_OK: return;
    case VStringUtil::NUMBER_NOT_FINITE: value = 0.0f; Refuse(name, text); return;
    default: value = 0.0f; Unreadable(name, text, "a number"); return;
  }
}

void VEventInfoXMLReader::Bool(const char* name, int32_t& value) {
  if (!name) return;  // only the stored image carries it
  BoolFrom(name, FindValue(name), value);
}

void VEventInfoXMLReader::BoolFrom(const char* name, const char* text, int32_t& value) {
  value = 0;
  bool b = false;
  if (!text) return;
  if (VStringUtil::ParseBool(text, b))
    value = b ? 1 : 0;
  else
    Unreadable(name, text, "TRUE or FALSE");
}

void VEventInfoXMLReader::Enum(const char* name, int32_t& value, const char* items) {
  if (!name) return;  // only the stored image carries it
  EnumFrom(name, FindValue(name), value, items);
}

void VEventInfoXMLReader::EnumFrom(const char* name, const char* text, int32_t& value, const char* items) {
  value = 0;
  if (!text || !*text) return;
  int index = FindEventEnumItem(items, text);
  if (index >= 0)
    value = index;
  else
    Unreadable(name, text, "one of its names");
}

void VEventInfoXMLReader::Text(const char* name, char* text, int size) {
  if (!name) return;  // only the stored image carries it
  TextFrom(name, FindValue(name), text, size);
}

void VEventInfoXMLReader::TextFrom(const char* name, const char* value, char* text, int size) {
  if (!CopyText(text, size, value) && Loud())
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s is longer than %d bytes and was cut",
                          GetLine(), name, kMaxTextLength);
}

void VEventInfoXMLReader::Vec3(const char* name, hkvVec3& value) {
  if (!name) return;  // only the stored image carries it
  Vec3From(name, FindValue(name), value);
}

void VEventInfoXMLReader::Vec3From(const char* name, const char* text, hkvVec3& value) {
  value.setZero();
  if (!text) return;
  float parts[3];
  switch (VStringUtil::ParseFloatListChecked(text, ",/", parts, 3)) {
    case VStringUtil::NUMBER_OK: value.set(parts[0], parts[1], parts[2]); return;
    case VStringUtil::NUMBER_NOT_FINITE: value.setZero(); Refuse(name, text); return;
    default: value.setZero(); Unreadable(name, text, "three numbers"); return;
  }
}

void VEventInfoXMLReader::Layer(const char* name, int32_t& bit) {
  if (!name) return;  // only the stored image carries it
  LayerFrom(name, FindValue(name), bit);
}

void VEventInfoXMLReader::LayerFrom(const char* name, const char* text, int32_t& bit) {
  bit = 0;
  if (!text || !*text) return;
  bit = GetEventLayerBit(text);
  if (bit == 0 && Loud()) CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: unknown layer \"%s\"; the object has no layer",
                                      GetLine(), text);
}

bool VEventInfoXMLReader::ReadByLayout(VEventObjectInfo& info) {
  // The very type information the layout was made from (one test of the record's class; a
  // class known otherwise, as by another library's copy of it, is read by its Exchange).
  if (!m_pLayout || !m_pLayout->m_pClass || &typeid(info) != m_pLayout->m_pClass) return false;
  char* const record = reinterpret_cast<char*>(&info);
  const uint32_t generation = m_pTable->m_iGeneration;
  const LayoutField* const entries = m_pTable->m_LayoutFields.data();
  const char* const* const names = m_pLayout->m_Names.data();
  for (const Step& step : m_pLayout->m_Steps) {
    const LayoutField& entry = entries[step.m_iField];
    const char* const text = entry.m_iGeneration == generation ? entry.m_szValue : nullptr;
    void* const field = record + step.m_iOffset;
    // The plain forms of the values are read here at once, to the values VStringUtil
    // gives them; any other text, or none, takes the reading of its kind.
    switch (step.m_eKind) {
      case Step::KIND_INT: {
        int32_t& value = *static_cast<int32_t*>(field);
        if (!text || !ReadPlainInt(text, value)) IntFrom(names[step.m_iField], text, value);
        break;
      }
      case Step::KIND_UINT: {
        uint32_t& value = *static_cast<uint32_t*>(field);
        if (!text || !ReadPlainUInt(text, value)) UIntFrom(names[step.m_iField], text, value);
        break;
      }
      case Step::KIND_FLOAT: {
        float& value = *static_cast<float*>(field);
        const char* end = text ? VStringUtil::ScanPlainDecimal<false>(text, nullptr, value) : nullptr;
        if (!end || *end) FloatFrom(names[step.m_iField], text, value);
        break;
      }
      case Step::KIND_BOOL: {
        int32_t& value = *static_cast<int32_t*>(field);
        if (text && strcmp(text, "TRUE") == 0) value = 1;
        else if (text && strcmp(text, "FALSE") == 0) value = 0;
        else BoolFrom(names[step.m_iField], text, value);
        break;
      }
      case Step::KIND_ENUM: {
        int32_t& value = *static_cast<int32_t*>(field);
        const int index = text ? m_pLayout->m_Items[step.m_iExtra].Find(text) : -1;
        if (index >= 0) value = index;
        else EnumFrom(names[step.m_iField], text, value, m_pLayout->m_Items[step.m_iExtra].m_szItems);
        break;
      }
      case Step::KIND_TEXT: TextFrom(names[step.m_iField], text, static_cast<char*>(field), step.m_iExtra); break;
      case Step::KIND_VEC3: {
        hkvVec3& value = *static_cast<hkvVec3*>(field);
        if (!text || !ReadPlainVec3(text, value)) Vec3From(names[step.m_iField], text, value);
        break;
      }
      case Step::KIND_LAYER: LayerFrom(names[step.m_iField], text, *static_cast<int32_t*>(field)); break;
    }
  }
  return true;
}
