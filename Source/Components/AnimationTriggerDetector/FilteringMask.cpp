#include "Components/AnimationTriggerDetector/FilteringMask.h"

void MakeFilteringMask(int a, int b, int c, int d, int e, int f, uint32_t& mask1, uint32_t& mask2, uint32_t& mask3) {
  mask1 = mask2 = mask3 = 0;
  if (a > 0) mask1 |= FilterBit(a - 1);
  if (b >= 0) mask1 |= FilterBit(b + 24);
  if (c >= 0) mask1 |= FilterBit(c + 16);
  if (d > 0) {
    const int m = d % 100;
    if (m >= 1 && m <= 3) mask2 |= d < 200 ? FilterBit(m - 1) : FilterBit(m + 15);
  }
  if (e > 0) mask3 |= (uint32_t)e;
  if (f > 0) mask3 |= FilterBit(f + 7);
}

bool CheckFiltering(uint32_t m1, uint32_t m2, uint32_t m3, uint32_t w1, uint32_t w2, uint32_t w3) {
  if (w1 == 0 && w2 == 0 && w3 == 0) return false;
  if (m1 == 0 && m2 == 0 && m3 == 0) return false;
  if ((w1 & 0xFFFFu) && !(w1 & m1 & 0xFFFFu)) return true;
  if ((w1 & 0xFF000000u) && (m1 & 0xFF000000u) && !(w1 & m1 & 0xFF000000u)) return true;
  if ((w1 & 0x00FF0000u) && (m1 & 0x00FF0000u) && !(w1 & m1 & 0x00FF0000u)) return true;
  if (w2) {
    if ((w2 & 0x40000000u) && m2) return true;
    if ((w2 & 0xFFFFu) && !(w2 & m2 & 0xFFFFu)) return true;
    if ((w2 & 0x3FFF0000u) && !(w2 & m2 & 0x3FFF0000u)) return true;
  }
  if (w3 == 0) return false;
  if ((w3 & 0xFFu) && !(w3 & m3 & 0xFFu)) return true;
  if ((w3 & 0xFF00u) && !(w3 & m3 & 0xFF00u)) return true;
  return false;
}
