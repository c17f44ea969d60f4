/*
 * Packs a character's filter values into three 32-bit masks, tests an item's filter words against
 * them, and turns the old per-field filter form into the first two words. Masks and words share
 * one bit layout, so most tests are an AND per group of bits: a group where the word has bits but
 * shares none with the mask filters the item out. Nothing is kept between calls.
 */
#include "Components/AnimationTriggerDetector/FilteringMask.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The bits of the values lo..hi, each at (value + offset) mod 32; a range of 32 or
// more values sets every bit, without walking it.
uint32_t BitRange(int64_t lo, int64_t hi, int offset) {
  if (hi < lo) return 0;
  // The 64-bit bounds keep this subtraction from overflowing for extreme values. Example:
  // BitRange(1, 3, -1) gives bits 0 to 2, 0x7.
  if (hi - lo + 1 >= 32) return 0xFFFFFFFFu;
  uint32_t bits = 0;
  for (int64_t v = lo; v <= hi; ++v) bits |= FilterBit((int)((v + offset) & 31));
  return bits;
}

// The integer of a divergence token from its third character on, within the int range.
int TokenValue(const std::string& token) {
  // The type digit and the separator are skipped, so "1:5" gives 5; text without a number gives 0.
  const long long v = strtoll(token.c_str() + 2, nullptr, 10);
  return (int)std::clamp<long long>(v, INT_MIN, INT_MAX);
}
}  // namespace

void MakeFilteringMask(int a, int b, int c, int d, int e, int f, uint32_t& mask1, uint32_t& mask2, uint32_t& mask3) {
  mask1 = mask2 = mask3 = 0;
  if (a > 0) mask1 |= FilterBit(a - 1);
  if (b >= 0) mask1 |= FilterBit(b + 24);
  if (c >= 0) mask1 |= FilterBit(c + 16);
  if (d > 0) {
    const int m = d % 100;
    // Example: d = 102 sets bit 1 and d = 203 sets bit 18, while d = 250 leaves m = 50 and sets
    // nothing.
    if (m >= 1 && m <= 3) mask2 |= d < 200 ? FilterBit(m - 1) : FilterBit(m + 15);
  }
  if (e > 0) mask3 |= (uint32_t)e;
  if (f > 0) mask3 |= FilterBit(f + 7);
}

bool CheckFiltering(uint32_t m1, uint32_t m2, uint32_t m3, uint32_t w1, uint32_t w2, uint32_t w3) {
  if (w1 == 0 && w2 == 0 && w3 == 0) return false;
  if (m1 == 0 && m2 == 0 && m3 == 0) return false;
  // The low half is strict: a word with bits here is filtered out even when the mask has none. The
  // two upper bytes below count only when both sides have bits in them.
  if ((w1 & 0xFFFFu) && !(w1 & m1 & 0xFFFFu)) return true;
  if ((w1 & 0xFF000000u) && (m1 & 0xFF000000u) && !(w1 & m1 & 0xFF000000u)) return true;
  if ((w1 & 0x00FF0000u) && (m1 & 0x00FF0000u) && !(w1 & m1 & 0x00FF0000u)) return true;
  if (w2) {
    // Bit 30 demands an empty second mask; it is left out of the group test below.
    if ((w2 & 0x40000000u) && m2) return true;
    if ((w2 & 0xFFFFu) && !(w2 & m2 & 0xFFFFu)) return true;
    if ((w2 & 0x3FFF0000u) && !(w2 & m2 & 0x3FFF0000u)) return true;
  }
  if (w3 == 0) return false;
  if ((w3 & 0xFFu) && !(w3 & m3 & 0xFFu)) return true;
  if ((w3 & 0xFF00u) && !(w3 & m3 & 0xFF00u)) return true;
  return false;
}

void ConvertOldFilter(int skillLevel, int skillCondition, int chargeLevel, int combatType, const char* divergence, uint32_t& w1,
                      uint32_t& w2) {
  uint32_t mask1 = 0, mask2 = 0;
  // Bit n - 1 stands for skill level n.
  if (skillLevel != -1) {
    // Widened so that level + 1 and level - 1 cannot overflow. Example: level 3 with condition 2
    // covers levels 4 to 10, bits 3 to 9, 0x3F8.
    const int64_t level = skillLevel;
    switch (skillCondition) {
      case 1: mask1 = BitRange(level, level, -1); break;
      case 2:
      case 3: mask1 = BitRange(level + 1, 10, -1); break;
      case 4: mask1 = BitRange(1, level - 1, -1); break;
      default: break;
    }
  }
  if (combatType != -1) mask1 |= FilterBit((int)(((int64_t)combatType + 16) & 31));
  if (chargeLevel != -1) mask1 |= FilterBit((int)(((int64_t)chargeLevel + 24) & 31));
  if (divergence && *divergence && strcmp(divergence, "-1") != 0) {
    // A lowest value of 0 means that none has been seen yet. Example: "1:2;1:4;2:1" gives the
    // ranges 2..4 and 1..1, so mask 2 becomes 0x1000E; the 3 between the listed values counts too.
    int lowest[2] = {0, 0}, highest[2] = {0, 0};
    const std::string text = divergence;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = std::min(text.find(';', start), text.size());
      const std::string token = text.substr(start, end - start);
      start = end + 1;
      if (token.size() < 3 || (token[0] != '1' && token[0] != '2')) continue;
      const int kind = token[0] - '1';
      const int value = TokenValue(token);
      if (lowest[kind] == 0) {
        lowest[kind] = highest[kind] = value;
      } else {
        lowest[kind] = std::min(lowest[kind], value);
        highest[kind] = std::max(highest[kind], value);
      }
    }
    // Values below 1 set nothing.
    mask2 |= BitRange(std::max(lowest[0], 1), highest[0], -1);
    mask2 |= BitRange(std::max(lowest[1], 1), highest[1], 15);
  }
  w1 = mask1;
  w2 = mask2;
}
