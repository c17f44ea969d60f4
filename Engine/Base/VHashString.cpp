/*
 * Xors in each byte before multiplying, so byte order counts.
 */
#include "Base/VHashString.h"

int VHashString::GetHash(const char* text) {
  uint32_t h = 0x811C9DC5u;
  // Unsigned bytes keep values above 127 from sign-extending.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    h ^= *p;
    h *= 0x01000193u;
  }
  return (int)h;
}
