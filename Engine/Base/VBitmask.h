// A set of bits of a fixed count (for example a visibility or influence mask that
// names more bits than one word holds), kept in 32-bit words.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VBase.h"

class VBASE_IMPEXP VBitmask {
 public:
  // More bits than this are refused (the count is clamped), so that a script cannot
  // ask for an allocation of any size.
  static constexpr int MAX_BITS = 1 << 20;

  VBitmask() = default;
  explicit VBitmask(int iBitCount, bool bSet = false) { Resize(iBitCount, bSet); }

  // Sets the count (0 to MAX_BITS); new bits take the value given.
  void Resize(int iBitCount, bool bSet = false);
  int GetBitCount() const { return m_iBitCount; }
  int GetWordCount() const { return (int)m_Words.size(); }

  // Bits outside the count are ignored by the setters and read as 0.
  void Set(int iBit);
  void Clear(int iBit);
  bool IsSet(int iBit) const;
  void SetAll();
  void ClearAll();
  // The 32-bit word holding bits 32*i to 32*i+31; 0 outside.
  uint32_t Get(int iWord) const { return iWord >= 0 && iWord < GetWordCount() ? m_Words[(size_t)iWord] : 0u; }

  bool operator==(const VBitmask& o) const { return m_iBitCount == o.m_iBitCount && m_Words == o.m_Words; }
  bool operator!=(const VBitmask& o) const { return !(*this == o); }

 private:
  void ClearTail();
  int m_iBitCount = 0;
  std::vector<uint32_t> m_Words;
};
