/*
 * Keeps a character's shader pairs in two parallel arrays searched linearly over the used slots; a
 * known key is rewritten in place, so positions stay stable for callers that walk by index.
 */
#include "Characters/CShaderFlags.h"

CShaderFlags::~CShaderFlags() = default;

bool CShaderFlags::SetFlag(int32_t key, int32_t value) {
  for (int i = 0; i < m_iCount; ++i)
    if (m_iKeys[i] == key) {
      m_iValues[i] = value;
      return true;
    }
  if (m_iCount >= MAX_FLAGS) return false;
  m_iKeys[m_iCount] = key;
  m_iValues[m_iCount] = value;
  ++m_iCount;
  return true;
}

bool CShaderFlags::GetFlag(int32_t key, int32_t& value) const {
  for (int i = 0; i < m_iCount; ++i)
    if (m_iKeys[i] == key) {
      value = m_iValues[i];
      return true;
    }
  return false;
}
