/*
 * Turns the text of an event batch into records keyed by identifier and merges them into the
 * caller's table. The text goes first to the one-pass parser, and to a TinyXML tree only when that
 * parser is unsure. On the tree path BeginBatch sets the kind for the objects that follow,
 * AddObject creates and fills a record for each, and Enter gathers the records in a list beside a
 * hash index of their positions. The table gets nothing from this list until Finish sorts it by
 * key and merges it, so BeginBatch must come before its objects and Finish after the last one.
 */
#include "EventObjects/VEventBatchReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchParser.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "Plugin/CDebugLog.h"

namespace {
const char* FileLabel(const char* szFileName) { return szFileName ? szFileName : "(memory)"; }

// The names of a type list after their common prefix, with their lengths, read once from
// the list's own (constant) names.
struct TypeNames {
  const char* m_szPrefix;
  size_t m_iPrefixLength;
  int m_iCount;
  // Both arrays have eEventBoxType_Max + 1 places, so iCount may not exceed that for the point
  // types either.
  const char* m_Names[eEventBoxType_Max + 1];
  size_t m_Lengths[eEventBoxType_Max + 1];
  // The prefix and name pointers are kept, not copied, so they must outlive the object. A type
  // without a name stays null and is passed over by Find.
  TypeNames(const char* szPrefix, int iCount, const char* (*pfnName)(int))
      : m_szPrefix(szPrefix), m_iPrefixLength(strlen(szPrefix)), m_iCount(iCount) {
    for (int i = 0; i < iCount; ++i) {
      m_Names[i] = pfnName(i);
      m_Lengths[i] = m_Names[i] ? strlen(m_Names[i]) : 0;
    }
  }
  // The first type whose whole text is szText, -1 for none.
  int Find(const char* szText) const {
    // The prefix is compared once, then only names of the same length as the rest are compared
    // byte by byte. A text equal to the bare prefix matches only an empty name.
    if (!szText || strncmp(szText, m_szPrefix, m_iPrefixLength) != 0) return -1;
    const char* rest = szText + m_iPrefixLength;
    const size_t length = strlen(rest);
    for (int i = 0; i < m_iCount; ++i)
      if (m_Names[i] && m_Lengths[i] == length && memcmp(rest, m_Names[i], length) == 0) return i;
    return -1;
  }
};
}  // namespace

int VEventBatchReader::FindEventBoxType(const char* szBoxType) {
  // Built on the first call and kept. The count includes eEventBoxType_Max itself, so that type's
  // own name is found as well as being the answer for null or unknown text.
  static const TypeNames s_names("eEventBoxType_", eEventBoxType_Max + 1, GetEventBoxTypeShortName);
  const int type = s_names.Find(szBoxType);
  return type < 0 ? eEventBoxType_Max : type;
}

int VEventBatchReader::FindEventPointType(const char* szPointType) {
  static const TypeNames s_names("eEventPointType_", eEventPointType_Count + 1, GetEventPointTypeShortName);
  const int type = s_names.Find(szPointType);
  return type < 0 ? eEventPointType_Count : type;
}

int VEventBatchReader::ReadEventBoxType(const TiXmlElement* pObject) {
  return FindEventBoxType(pObject ? pObject->Attribute("boxtype") : nullptr);
}

int VEventBatchReader::ExchangeEventBoxType(TiXmlElement* pObject, bool bSave, int iBoxType) {
  if (!bSave) return ReadEventBoxType(pObject);
  if (!pObject) return iBoxType;
  // A type without a name is saved as eEventBoxType_Max, and the caller gets back the type really
  // written, not the one passed in.
  if (!GetEventBoxTypeShortName(iBoxType)) iBoxType = eEventBoxType_Max;
  pObject->SetAttribute("boxtype", EventBoxTypeText(iBoxType).c_str());
  return iBoxType;
}

std::string VEventBatchReader::EventBoxTypeText(int iBoxType) {
  const char* name = GetEventBoxTypeShortName(iBoxType);
  // The name of eEventBoxType_Max must exist, since it is the fallback here and is appended
  // without a null check.
  return std::string("eEventBoxType_") + (name ? name : GetEventBoxTypeShortName(eEventBoxType_Max));
}

int VEventBatchReader::ReadEventPointType(const TiXmlElement* pObject) {
  return FindEventPointType(pObject ? pObject->Attribute("pointtype") : nullptr);
}

VEventBatchReader::VEventBatchReader(VEventInfoTable& table, const char* szFileName)
    : m_Table(table), m_szFileName(FileLabel(szFileName)) {}

VEventBatchReader::~VEventBatchReader() { Finish(); }

const char* VEventBatchReader::BeginBatch(const char* szEventType) {
  // Only the pointer is kept: the text must stay alive while objects of this batch are added,
  // because SkipObject logs it.
  m_szEventType = szEventType;
  m_iKind = !szEventType ? 0 : strcmp(szEventType, "EventBox") == 0 ? 1 : strcmp(szEventType, "EventPoint") == 0 ? 2 : 0;
  // The result names the attribute that holds an object's type. For a kind that is neither box nor
  // point it is null, and CreateRecord then works with type -1.
  return m_iKind == 1 ? "boxtype" : m_iKind == 2 ? "pointtype" : nullptr;
}

std::unique_ptr<VEventObjectInfo> VEventBatchReader::CreateRecord(const char* szTypeText, int& iType) const {
  iType = m_iKind == 1 ? FindEventBoxType(szTypeText) : m_iKind == 2 ? FindEventPointType(szTypeText) : -1;
  return CreateRecordOfType(iType);
}

std::unique_ptr<VEventObjectInfo> VEventBatchReader::CreateRecordOfType(int iType) const {
  return std::unique_ptr<VEventObjectInfo>(CreateEventObjectInfoOfKind(m_iKind, iType));
}

void VEventBatchReader::SkipObject(const char* szElement, int iType, const VEventInfoXMLReader& fields) const {
  CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: object <%s> of kind \"%s\" and type %d is skipped",
                                    m_szFileName, fields.GetLine(), szElement, m_szEventType ? m_szEventType : "", iType);
}

void VEventBatchReader::AddObject(const char* szElement, const char* szTypeText, VEventInfoXMLReader& fields) {
  int type = -1;
  std::unique_ptr<VEventObjectInfo> info = CreateRecord(szTypeText, type);
  if (!info) return SkipObject(szElement, type, fields);
  if (!info->ReadFields(fields)) return;  // the refused value is logged
  Enter(std::move(info), fields);
}

void VEventBatchReader::Enter(std::unique_ptr<VEventObjectInfo> pInfo, const VEventInfoXMLReader& fields) {
  // The key is read before the move: within one call the argument order is not fixed, and pInfo
  // could already be empty when its identifier is read.
  const int32_t key = pInfo->m_iGenerateID;
  Enter(key, std::move(pInfo), fields);
}

// Returns the position of the key in m_Entered, or UINT32_MAX if it is new. For a new key freeSlot
// tells IndexEntry where to put it, with UINT32_MAX meaning the overflow. The index must not be
// empty.
inline uint32_t VEventBatchReader::FindEntered(int32_t key, uint32_t& freeSlot) {
  // Within the key's window of slots; a key that found its window full is in the overflow.
  freeSlot = UINT32_MAX;
  // The mask works only for a power of two: 64 slots give mask 63, and a probe at slot 63 goes on
  // at slot 0.
  const uint32_t mask = (uint32_t)m_Index.size() - 1;
  uint32_t s = KeyHash(key) & mask;
  for (uint32_t step = 0; step < kIndexWindow; ++step, s = (s + 1) & mask) {
    ++m_iIndexVisits;
    const uint64_t slot = m_Index[s];
    if (!slot) {
      freeSlot = s;  // nothing is ever removed: the key was not entered
      return UINT32_MAX;
    }
    // The upper half of a slot is the key, the lower half its position plus one.
    if ((uint32_t)(slot >> 32) == (uint32_t)key) return (uint32_t)slot - 1;
  }
  const auto found = m_Overflow.find(key);
  return found == m_Overflow.end() ? UINT32_MAX : found->second;
}

inline void VEventBatchReader::IndexEntry(uint32_t position, uint32_t freeSlot) {
  const int32_t key = m_Entered[position].first;
  // Adding one to the position keeps a used slot from being 0, the mark of an empty one: key 0 at
  // position 0 is stored as 1, key 5 at position 0 as 0x0000000500000001.
  if (freeSlot != UINT32_MAX) m_Index[freeSlot] = (uint64_t)(uint32_t)key << 32 | (position + 1);
  else m_Overflow.emplace(key, position);
}

// Makes room ahead for iCount more objects, so that Enter need not rebuild the index as it grows.
// It is only a hint: a count too large for 32-bit positions is ignored. For 100 objects in an
// empty reader, 202 slots are wanted and 64 doubles to 256.
void VEventBatchReader::Reserve(size_t iCount) {
  const size_t count = m_Entered.size() + iCount;
  if (count > UINT32_MAX / 4) return;
  m_Entered.reserve(count);
  size_t size = std::max<size_t>(64, m_Index.size());
  while ((count + 1) * 2 > size) size *= 2;
  if (size > m_Index.size()) Reindex(size);
}

void VEventBatchReader::Reindex(size_t iSize) {
  // The index of that size, refilled from the entries (each key once).
  uint32_t freeSlot;
  // Slots and overflow are emptied together: a key's place depends on the mask, so both are stale
  // once the size changes.
  m_Index.assign(iSize, 0);
  m_Overflow.clear();
  for (uint32_t i = 0; i < (uint32_t)m_Entered.size(); ++i) {
    FindEntered(m_Entered[i].first, freeSlot);
    IndexEntry(i, freeSlot);
  }
}

void VEventBatchReader::Enter(int32_t key, std::unique_ptr<VEventObjectInfo> pInfo, const VEventInfoXMLReader& fields) {
  uint32_t freeSlot;
  // Growth comes before the search, because a rebuild would make the freeSlot it returns
  // worthless. At most half the slots are used: with 64 slots, a call that finds 32 entries
  // doubles them to 128.
  if ((m_Entered.size() + 1) * 2 > m_Index.size()) Reindex(std::max<size_t>(64, m_Index.size() * 2));
  const uint32_t at = FindEntered(key, freeSlot);
  const bool entered = at != UINT32_MAX;
  // An identifier already in the table from before this reader is logged too, though only one in
  // m_Entered is replaced here.
  if (entered || m_Table.count(key))
    CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: identifier %d appears again; the later object is kept",
                                      m_szFileName, fields.GetLine(), key);
  if (entered) {
    // Replaced in place, so the position held in the index stays right and each key remains in the
    // list once.
    m_Entered[at].second = std::move(pInfo);
    return;
  }
  m_Entered.emplace_back(key, std::move(pInfo));
  IndexEntry((uint32_t)m_Entered.size() - 1, freeSlot);
}

void VEventBatchReader::SortKeyedPositions(std::vector<uint64_t>& order) {
  const size_t n = order.size();
  if (n < 256) return std::sort(order.begin(), order.end());
  // The upper halves eleven bits at a time from the lowest (stable passes; a pass where
  // every word has the same bits is left out): the lower halves keep their order.
  constexpr unsigned kBits = 11;
  constexpr size_t kBuckets = (size_t)1 << kBits;
  std::vector<uint64_t> scratch(n);
  std::vector<size_t> starts(kBuckets);
  // Three passes at shifts 32, 43 and 54 cover the upper half, the last with its remaining ten
  // bits.
  for (unsigned shift = 32; shift < 64; shift += kBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (uint64_t x : order) ++starts[(x >> shift) & (kBuckets - 1)];
    // If the first word's bucket holds all n words, the pass would change nothing. Upper halves
    // that differ only in their lowest eleven bits thus take one pass.
    if (starts[(order[0] >> shift) & (kBuckets - 1)] == n) continue;
    size_t sum = 0;
    // Turns counts into first places: counts 3, 0, 2 become starts 0, 3, 3.
    for (size_t& start : starts) {
      const size_t count = start;
      start = sum;
      sum += count;
    }
    for (uint64_t x : order) scratch[starts[(x >> shift) & (kBuckets - 1)]++] = x;
    order.swap(scratch);
  }
}

void VEventBatchReader::SortByKey(std::vector<VEventInfoTable::value_type>& entries) {
  const auto byKey = [](const VEventInfoTable::value_type& a, const VEventInfoTable::value_type& b) { return a.first < b.first; };
  // A sorted run is left as it is; a few entries are sorted in place.
  if (std::is_sorted(entries.begin(), entries.end(), byKey)) return;
  const size_t n = entries.size();
  // Positions must fit the lower 32 bits of a word, so a larger list is sorted directly.
  if (n < 256 || n > UINT32_MAX) return std::sort(entries.begin(), entries.end(), byKey);
  // Many: each key beside its position, put in order, then the entries moved into it.
  std::vector<uint64_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = KeyedPosition(entries[i].first, (uint32_t)i);
  SortKeyedPositions(order);
  std::vector<VEventInfoTable::value_type> sorted;
  sorted.reserve(n);
  // The cast keeps the lower half, the entry's old position. Each position occurs once, so no
  // entry is moved from twice.
  for (uint64_t x : order) sorted.push_back(std::move(entries[(uint32_t)x]));
  entries.swap(sorted);
}

void VEventBatchReader::Finish() {
  if (m_Entered.empty()) return;
  // Each key is entered once, so any sort by key gives the one order.
  SortByKey(m_Entered);
  m_Table.Merge(m_Entered);
  // An index of size 0 makes the next Enter rebuild it before searching.
  m_Index.clear();
  m_Overflow.clear();
}

bool VEventBatchReader::ReadDocument(const TiXmlDocument& doc, VEventInfoTable& table, const char* szFileName) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: no root element", FileLabel(szFileName));
    return false;
  }
  VEventBatchReader reader(table, szFileName);
  for (const TiXmlElement* batch = root->FirstChildElement("Batchs"); batch;
       batch = batch->NextSiblingElement("Batchs")) {
    const char* typeAttribute = reader.BeginBatch(batch->Attribute("eventtype"));
    for (const TiXmlElement* object = batch->FirstChildElement(); object; object = object->NextSiblingElement()) {
      VEventInfoXMLReader fields(object);
      reader.AddObject(object->Value(), typeAttribute ? object->Attribute(typeAttribute) : nullptr, fields);
    }
  }
  reader.Finish();
  return true;
}

bool VEventBatchReader::ParseText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName,
                                  bool bTinyXmlOnly) {
  if (!pData) {
    if (iSize) return false;
    pData = "";
  }
  // The text ends at its first NUL, as the XML layer reads it. The one-pass reader is
  // unsure of a text with a NUL: only then is the text cut there.
  if (!bTinyXmlOnly) {
    // An unsure scan has left table and log untouched, so the text can be read again below without
    // doubled objects or lines.
    if (VEventBatchParser::Scan(pData, iSize, table, FileLabel(szFileName)) == VEventBatchParser::RESULT_READ) return true;
    const size_t length = strnlen(pData, iSize);
    // Without a NUL the length equals iSize, and a second scan would only repeat the first. For
    // the four bytes "<a>" and NUL, it is tried with length 3.
    if (length < iSize &&
        VEventBatchParser::Scan(pData, length, table, FileLabel(szFileName)) == VEventBatchParser::RESULT_READ)
      return true;
  }
  TiXmlDocument doc;
  return XMLHelper::ParseDocument(doc, pData, iSize, FileLabel(szFileName)) && ReadDocument(doc, table, szFileName);
}

bool VEventBatchReader::ReadText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName) {
  // Missing data with a size is refused before parsing, so it is not logged as malformed XML.
  if (!pData && iSize) return false;
  if (ParseText(pData, iSize, table, szFileName)) return true;
  CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: not well-formed XML", FileLabel(szFileName));
  return false;
}
