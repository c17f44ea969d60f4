#include "EventObjects/VEventInfoXMLReader.h"

#include <cstring>

#include <tinyxml.h>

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
  memset(dest, 0, (size_t)size);
  return VStringUtil::CopyToField(dest, (size_t)(size - 1 < kMaxTextLength ? size : kMaxTextLength + 1), src);
}
}  // namespace

VEventInfoXMLReader::VEventInfoXMLReader() {
  static thread_local Table s_table;
  m_pTable = s_table.m_bInUse ? &m_OwnTable : &s_table;
  m_pTable->m_bInUse = true;
  if (++m_pTable->m_iGeneration == 0) {
    // After four billion readers the generations start again on an empty table.
    for (Slot& slot : m_pTable->m_Slots) slot.m_iGeneration = 0;
    m_pTable->m_iGeneration = 1;
  }
  if (m_pTable->m_Slots.size() < 256) Grow(256);
  m_iMask = (uint32_t)m_pTable->m_Slots.size() - 1;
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
    AddField(e->Value(), value);
  }
}

VEventInfoXMLReader::~VEventInfoXMLReader() { m_pTable->m_bInUse = false; }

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

uint32_t VEventInfoXMLReader::Hash(const char* name) {
  // The length and the first and last eight bytes: field names differ there (equal
  // hashes are told apart by their names).
  const size_t length = strlen(name);
  uint64_t head = 0, tail = 0;
  if (length >= 8) {
    memcpy(&head, name, 8);
    memcpy(&tail, name + length - 8, 8);
  } else {
    memcpy(&head, name, length);
  }
  uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull;
  h ^= h >> 32;
  return (uint32_t)h;
}

void VEventInfoXMLReader::AddField(const char* name, const char* value) {
  if (!name) return;
  if ((m_iCount + 1) * 2 > m_iMask + 1) Grow((size_t)(m_iMask + 1) * 4);
  const uint32_t hash = Hash(name);
  const uint32_t generation = m_pTable->m_iGeneration;
  Slot* slots = m_pTable->m_Slots.data();
  for (uint32_t i = hash & m_iMask;; i = (i + 1) & m_iMask) {
    Slot& slot = slots[i];
    if (slot.m_iGeneration == generation) {
      if (slot.m_iHash == hash && strcmp(slot.m_szName, name) == 0) return;  // the first one is the field
      continue;
    }
    slot = {name, value, hash, generation};
    ++m_iCount;
    return;
  }
}

void VEventInfoXMLReader::Grow(size_t size) {
  // The taken slots move into a table of the new size; the reader keeps its generation.
  std::vector<Slot> bigger(size, Slot{nullptr, nullptr, 0, 0});
  const uint32_t generation = m_pTable->m_iGeneration;
  const uint32_t mask = (uint32_t)size - 1;
  for (const Slot& slot : m_pTable->m_Slots) {
    if (slot.m_iGeneration != generation) continue;
    uint32_t k = slot.m_iHash & mask;
    while (bigger[k].m_iGeneration == generation) k = (k + 1) & mask;
    bigger[k] = slot;
  }
  m_pTable->m_Slots.swap(bigger);
  m_iMask = mask;
}

const VEventInfoXMLReader::Slot* VEventInfoXMLReader::Find(const char* name) const {
  if (!name || !m_iCount) return nullptr;
  const uint32_t hash = Hash(name);
  const uint32_t generation = m_pTable->m_iGeneration;
  const Slot* slots = m_pTable->m_Slots.data();
  for (uint32_t i = hash & m_iMask;; i = (i + 1) & m_iMask) {
    const Slot& slot = slots[i];
    if (slot.m_iGeneration != generation) return nullptr;
    if (slot.m_iHash == hash && strcmp(slot.m_szName, name) == 0) return &slot;
  }
}

const char* VEventInfoXMLReader::FindValue(const char* name) const {
  const Slot* slot = Find(name);
  return slot ? slot->m_szValue : nullptr;
}

void VEventInfoXMLReader::Unreadable(const char* name, const char* value, const char* kind) {
  CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not %s; the field stays 0",
                        GetLine(), name, value, kind);
}

void VEventInfoXMLReader::Refuse(const char* name, const char* value) {
  if (!m_bRefused)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not a finite number; the object is skipped",
                          GetLine(), name, value);
  m_bRefused = true;
}

void VEventInfoXMLReader::Int(const char* name, int32_t& value) {
  if (!name) return;  // only the stored image carries it
  value = 0;
  const char* text = FindValue(name);
  if (text && !VStringUtil::ParseInt(text, value)) {
    value = 0;
    Unreadable(name, text, "an integer");
  }
}

void VEventInfoXMLReader::UInt(const char* name, uint32_t& value) {
  if (!name) return;  // only the stored image carries it
  value = 0;
  const char* text = FindValue(name);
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
  value = 0.0f;
  const char* text = FindValue(name);
  if (!text) return;
  switch (VStringUtil::ParseFloatChecked(text, value)) {
    case VStringUtil::NUMBER_OK: return;
    case VStringUtil::NUMBER_NOT_FINITE: value = 0.0f; Refuse(name, text); return;
    default: value = 0.0f; Unreadable(name, text, "a number"); return;
  }
}

void VEventInfoXMLReader::Bool(const char* name, int32_t& value) {
  if (!name) return;  // only the stored image carries it
  value = 0;
  const char* text = FindValue(name);
  bool b = false;
  if (!text) return;
  if (VStringUtil::ParseBool(text, b))
    value = b ? 1 : 0;
  else
    Unreadable(name, text, "TRUE or FALSE");
}

void VEventInfoXMLReader::Enum(const char* name, int32_t& value, const char* items) {
  if (!name) return;  // only the stored image carries it
  value = 0;
  const char* text = FindValue(name);
  if (!text || !*text) return;
  int index = FindEventEnumItem(items, text);
  if (index >= 0)
    value = index;
  else
    Unreadable(name, text, "one of its names");
}

void VEventInfoXMLReader::Text(const char* name, char* text, int size) {
  if (!name) return;  // only the stored image carries it
  const char* value = FindValue(name);
  if (!CopyText(text, size, value))
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s is longer than %d bytes and was cut",
                          GetLine(), name, kMaxTextLength);
}

void VEventInfoXMLReader::Vec3(const char* name, hkvVec3& value) {
  if (!name) return;  // only the stored image carries it
  value.setZero();
  const char* text = FindValue(name);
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
  bit = 0;
  const char* text = FindValue(name);
  if (!text || !*text) return;
  bit = GetEventLayerBit(text);
  if (bit == 0) CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: unknown layer \"%s\"; the object has no layer",
                                      GetLine(), text);
}
