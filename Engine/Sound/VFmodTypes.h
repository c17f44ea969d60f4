// Values of the sound system that pass between the sound plug-in and its users.
#pragma once

#include <cstdint>

// The 128-bit identifier of a sound event: one 32-bit value, two 16-bit values
// and eight bytes, as the sound system's GUID texts write them
// ("{0a1b2c3d-0001-0002-0304-05060708090a}").
struct FMOD_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

inline bool operator==(const FMOD_GUID& a, const FMOD_GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
