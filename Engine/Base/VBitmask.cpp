/*
 * Keeps bit i in word i / 32 at position i % 32. Bits past the count stay zero, which whole-word
 * comparison and Get rely on.
 */
#include "Base/VBitmask.h"

void VBitmask::Resize(int iBitCount, bool bSet) {
  if (iBitCount < 0) iBitCount = 0;
  if (iBitCount > MAX_BITS) iBitCount = MAX_BITS;
  const int oldCount = m_iBitCount;
  m_iBitCount = iBitCount;
  // This fills new words only; the loops below fill the rest of the old last word. From 40 to 70
  // bits, they handle 40 to 63.
  m_Words.resize(((size_t)iBitCount + 31) / 32, bSet ? 0xFFFFFFFFu : 0u);
  if (bSet)
    for (int i = oldCount; i < iBitCount && (i & 31); ++i) Set(i);
  else
    for (int i = oldCount; i < iBitCount && (i & 31); ++i) Clear(i);
  ClearTail();
}

void VBitmask::Set(int iBit) {
  if (iBit >= 0 && iBit < m_iBitCount) m_Words[(size_t)iBit / 32] |= 1u << (iBit & 31);
}

void VBitmask::Clear(int iBit) {
  if (iBit >= 0 && iBit < m_iBitCount) m_Words[(size_t)iBit / 32] &= ~(1u << (iBit & 31));
}

bool VBitmask::IsSet(int iBit) const {
  return iBit >= 0 && iBit < m_iBitCount && (m_Words[(size_t)iBit / 32] >> (iBit & 31)) & 1u;
}

void VBitmask::SetAll() {
  for (uint32_t& w : m_Words) w = 0xFFFFFFFFu;
  ClearTail();
}

void VBitmask::ClearAll() {
  for (uint32_t& w : m_Words) w = 0;
}

void VBitmask::ClearTail() {
  // For 40 bits the mask is 0xFF.
  if (m_iBitCount & 31) m_Words.back() &= (1u << (m_iBitCount & 31)) - 1u;
}
