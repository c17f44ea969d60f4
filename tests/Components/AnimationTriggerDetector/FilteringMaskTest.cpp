// The filter masks of an animation change and the test of an item's filter words.
#include <gtest/gtest.h>

#include "Components/AnimationTriggerDetector/FilteringMask.h"

namespace {
// Inputs a to f in call order, then the masks they must give. In mask 1, a sets bit a-1, b bit
// 24+b and c bit 16+c. The hundreds of d choose the half of mask 2 and its remainder the bit. Mask
// 3 takes e as it is, plus bit 7+f. So {3, 1, 2, 102, 5, 2} gives bits 2, 25 and 18, then bit 1,
// then bits 0 and 2 (the value 5) with bit 9.
struct MaskCase {
  int a, b, c, d, e, f;
  uint32_t m1, m2, m3;
};

// Numbers must lie in 0 to 31, as the shift is not reduced here. Bits({2, 18, 25}) is 0x02040004.
uint32_t Bits(std::initializer_list<int> bits) {
  uint32_t m = 0;
  for (int b : bits) m |= 1u << b;
  return m;
}
}  // namespace

TEST(FilteringMask, SixValuesPackIntoThreeMasks) {
  const MaskCase cases[] = {
      {3, 1, 2, 102, 5, 2, Bits({2, 18, 25}), Bits({1}), Bits({0, 2, 9})},
      {3, 1, 2, 203, 5, 2, Bits({2, 18, 25}), Bits({18}), Bits({0, 2, 9})},
      {3, 1, 2, 104, 5, 2, Bits({2, 18, 25}), 0, Bits({0, 2, 9})},
      {3, 1, 2, 100, 5, 2, Bits({2, 18, 25}), 0, Bits({0, 2, 9})},
      {0, -1, -1, 0, 0, 0, 0, 0, 0},                       // nothing set
      {0, 0, 0, 0, 0, 0, Bits({24, 16}), 0, 0},            // charge step and combat type 0 count
      {1, -1, -1, 301, 0, 0, Bits({0}), Bits({16}), 0},    // every hundred from 200 on is the second kind
      {40, 9, 20, 101, 0, 30, Bits({7, 1, 4}), Bits({0}), Bits({5})},  // shift counts modulo 32
      {0, -1, -1, -101, -5, -2, 0, 0, 0},                  // negative values set nothing
  };
  for (const MaskCase& c : cases) {
    // Starting at 1 shows that the masks are overwritten: if bits were only added, bit 0 would
    // stay set in the rows that expect 0.
    uint32_t m1 = 1, m2 = 1, m3 = 1;
    MakeFilteringMask(c.a, c.b, c.c, c.d, c.e, c.f, m1, m2, m3);
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.e << " " << c.f);
    EXPECT_EQ(m1, c.m1);
    EXPECT_EQ(m2, c.m2);
    EXPECT_EQ(m3, c.m3);
  }
}

TEST(FilteringMask, TheFilterTestStepByStep) {
  // The masks m1 to m3 come first, then the item's words w1 to w3. Masks that are all zero pass
  // before the groups are compared, since a skill word against a mask without skill bits is
  // otherwise filtered.
  struct Case {
    const char* what;
    uint32_t m1, m2, m3, w1, w2, w3;
    bool filtered;
  } cases[] = {
      {"no words: never filtered", Bits({3}), 0, 0, 0, 0, 0, false},
      {"no masks: nothing filtered", 0, 0, 0, Bits({4}), Bits({1}), Bits({0}), false},
      {"skill level shared", Bits({4}), 0, 0, Bits({4, 5}), 0, 0, false},
      {"skill level not shared", Bits({3}), 0, 0, Bits({4}), 0, 0, true},
      {"skill level against a mask without skill bits", Bits({25}), 0, 0, Bits({4}), 0, 0, true},
      {"charge step needs both sides", Bits({2}), 0, 0, Bits({24}), 0, 0, false},
      {"charge step not shared", Bits({25}), 0, 0, Bits({24}), 0, 0, true},
      {"combat type not shared", Bits({17}), 0, 0, Bits({18}), 0, 0, true},
      {"combat type shared", Bits({17}), 0, 0, Bits({17}), 0, 0, false},
      {"bit 30 of word 2 with any divergence", 0, Bits({0}), 0, 0, Bits({30, 0}), 0, true},
      {"bit 30 of word 2 without divergence", Bits({1}), 0, 0, 0, Bits({30}), 0, false},
      {"divergence kind 1 not shared", 0, Bits({1}), 0, 0, Bits({0}), 0, true},
      {"divergence kind 2 not shared", 0, Bits({1}), 0, 0, Bits({17}), 0, true},
      {"divergence shared", 0, Bits({17}), 0, 0, Bits({17}), 0, false},
      {"bit set of word 3 not shared", 0, 0, Bits({1}), 0, 0, Bits({0}), true},
      {"index of word 3 not shared", 0, 0, Bits({9}), 0, 0, Bits({10}), true},
      {"word 3 shared", 0, 0, Bits({0, 9}), 0, 0, Bits({0, 9}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFiltering(c.m1, c.m2, c.m3, c.w1, c.w2, c.w3), c.filtered) << c.what;
}

// C++ leaves shifts by negative counts or by 32 and more undefined, so the count is taken modulo
// 32: -1 gives bit 31, and 2000000000, a multiple of 32, gives bit 0.
TEST(FilteringMask, FilterBitTakesAnyCount) {
  EXPECT_EQ(FilterBit(0), 1u);
  EXPECT_EQ(FilterBit(31), 0x80000000u);
  EXPECT_EQ(FilterBit(32), 1u);
  EXPECT_EQ(FilterBit(-1), 0x80000000u);
  EXPECT_EQ(FilterBit(2000000000), 1u << (2000000000 & 31));
}
