// A small set of integer pairs (key, value) that a character's shaders read:
// at most ten pairs, in the order they were first set.
#pragma once

#include <cstdint>

#include "Base/VBase.h"

class V_EXPORT CShaderFlags {
 public:
  enum { MAX_FLAGS = 10 };

  CShaderFlags() = default;
  virtual ~CShaderFlags();

  // Overwrites the value of the first pair with that key, else appends a pair
  // while fewer than ten are used. False (nothing stored) when all ten pairs hold
  // other keys.
  bool SetFlag(int32_t key, int32_t value);
  // The value of the first pair with that key; false when there is none.
  bool GetFlag(int32_t key, int32_t& value) const;
  int GetFlagCount() const { return m_iCount; }
  int32_t GetFlagKey(int i) const { return i >= 0 && i < m_iCount ? m_iKeys[i] : 0; }
  int32_t GetFlagValue(int i) const { return i >= 0 && i < m_iCount ? m_iValues[i] : 0; }
  int32_t GetValue() const { return m_iValue; }

 protected:
  int32_t m_iValue = 0;
  int32_t m_iKeys[MAX_FLAGS] = {};
  int32_t m_iValues[MAX_FLAGS] = {};
  int32_t m_iCount = 0;
};
