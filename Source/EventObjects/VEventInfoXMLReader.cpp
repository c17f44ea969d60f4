#include "EventObjects/VEventInfoXMLReader.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include "Base/VStringUtil.h"
#include "Base/hkvMath.h"
#include "EventObjects/VEventObjectInfo.h"
#include "Plugin/CDebugLog.h"

namespace {
// Longest text a record's text field holds.
constexpr int kMaxTextLength = 127;

// Copies a text into a fixed field of `size` bytes (zero-filled first): at most
// min(size - 1, 127) bytes, never splitting a UTF-8 sequence. False when it was cut.
bool CopyText(char* dest, int size, const char* src) {
  if (!dest || size <= 0) return false;
  memset(dest, 0, (size_t)size);
  if (!src) return true;
  const size_t limit = (size_t)(size - 1 < kMaxTextLength ? size - 1 : kMaxTextLength);
  const size_t length = strlen(src);
  if (length <= limit) {
    memcpy(dest, src, length);
    return true;
  }
  size_t cut = limit;
  // Step back over continuation bytes so that no character is split.
  while (cut > 0 && ((unsigned char)src[cut] & 0xC0) == 0x80) --cut;
  memcpy(dest, src, cut);
  return false;
}
}  // namespace

VEventInfoXMLReader::VEventInfoXMLReader(const TiXmlElement* pObject) : m_pObject(pObject) {
  if (!pObject) return;
  size_t count = 0;
  for (const TiXmlElement* e = pObject->FirstChildElement(); e; e = e->NextSiblingElement()) ++count;
  m_Fields.reserve(count);
  for (const TiXmlElement* e = pObject->FirstChildElement(); e; e = e->NextSiblingElement())
    m_Fields.push_back({std::string_view(e->Value()), e, (uint32_t)m_Fields.size()});
  // By name, and in document order among equal names (the first one is the field).
  std::sort(m_Fields.begin(), m_Fields.end(), [](const Field& a, const Field& b) {
    const int c = a.m_Name.compare(b.m_Name);
    return c != 0 ? c < 0 : a.m_iOrder < b.m_iOrder;
  });
}

const TiXmlElement* VEventInfoXMLReader::FindField(const char* name) const {
  if (!name) return nullptr;
  std::string_view key(name);
  auto it = std::lower_bound(m_Fields.begin(), m_Fields.end(), key,
                             [](const Field& entry, std::string_view k) { return entry.m_Name < k; });
  return (it != m_Fields.end() && it->m_Name == key) ? it->m_pElement : nullptr;
}

const char* VEventInfoXMLReader::FindValue(const char* name) const {
  const TiXmlElement* e = FindField(name);
  return e ? e->Attribute("value") : nullptr;
}

void VEventInfoXMLReader::Unreadable(const char* name, const char* value, const char* kind) {
  CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not %s; the field stays 0",
                        m_pObject ? m_pObject->Row() : 0, name, value, kind);
}

void VEventInfoXMLReader::Refuse(const char* name, const char* value) {
  if (!m_bRefused)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: line %d: %s \"%s\" is not a finite number; the object is skipped",
                          m_pObject ? m_pObject->Row() : 0, name, value);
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
                          m_pObject ? m_pObject->Row() : 0, name, kMaxTextLength);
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
                                      m_pObject ? m_pObject->Row() : 0, text);
}
