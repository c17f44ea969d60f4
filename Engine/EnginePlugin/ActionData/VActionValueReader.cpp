/*
 * Checks attribute values for the triggers and keeps the first error. Each read returns the reader
 * for chaining and does nothing once m_bOk is false.
 */
#include "EnginePlugin/ActionData/VActionValueReader.h"

#include <tinyxml.h>

using namespace VisAnimXmlUtil;

// Called only while m_bOk is still true, so a later error can't replace the first. A 45-character
// value is shown as its first 40 and "...".
void VActionValueReader::Fail(const char* name) {
  m_bOk = false;
  const char* text = m_pElement->Attribute(name);
  if (text) {
    std::string shown(text);
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    m_sError = "bad value '" + shown + "' of '" + name + "'";
  } else {
    m_sError = std::string("missing '") + name + "'";
  }
  m_sError += " in trigger '" + m_sTrigger + "'";
}

VActionValueReader& VActionValueReader::Integer(const char* name, int64_t lo, int64_t hi, int64_t& value, bool required) {
  if (m_bOk && !ReadInteger(m_pElement, name, lo, hi, value, required)) Fail(name);
  return *this;
}

VActionValueReader& VActionValueReader::Float(const char* name, float& value) {
  if (m_bOk && !ReadFloat(m_pElement, name, value)) Fail(name);
  return *this;
}

// Reads into a copy so that a value over the limit never reaches the member.
VActionValueReader& VActionValueReader::FloatAtMost(const char* name, float most, float& value) {
  float v = value;
  if (m_bOk && (!ReadFloat(m_pElement, name, v) || v > most)) Fail(name);
  // Tested again because Fail may just have cleared it.
  if (m_bOk) value = v;
  return *this;
}

// Zero passes; -0.5 fails and the member keeps its value.
VActionValueReader& VActionValueReader::Time(const char* name, float& value) {
  float v = value;
  if (m_bOk && (!ReadFloat(m_pElement, name, v) || v < 0.0f)) Fail(name);
  if (m_bOk) value = v;
  return *this;
}

VActionValueReader& VActionValueReader::Vector(const char* name, hkvVec3& value) {
  if (m_bOk && !ReadVec3(m_pElement, name, value)) Fail(name);
  return *this;
}

// Any text is accepted, so this read never fails.
VActionValueReader& VActionValueReader::Text(const char* name, VString& value) {
  if (!m_bOk) return *this;
  if (const char* t = m_pElement->Attribute(name)) value = t;
  return *this;
}
