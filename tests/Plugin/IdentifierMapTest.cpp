/*
 * Replays one repeatable pseudo-random mix of adds, erases and lookups on VIdentifierMap and
 * std::map, checking after each step that they still agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "Plugin/VIdentifierMap.h"

// Entering, finding, erasing and emptying against a plain map, for the ways identifiers
// come: runs one after another (as designers number objects), runs at a distance, and
// strides that crowd into the same low bits.
TEST(VIdentifierMap, AgreesWithAPlainMap) {
  struct Pattern {
    const char* name;
    int32_t first, stride;
  };
  const Pattern patterns[] = {
      {"consecutive", 1, 1},          {"consecutive from below zero", -150, 1}, {"every other", 100001, 2},
      {"one per run of 64", 0, 64},   {"sharing low bits", -100000, 1024},      {"large stride", 7, 1 << 20},
      {"near the largest", 2147483647 - 299, 1},
  };
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.name);
    VIdentifierMap<int> map;
    std::map<int32_t, int> expected;
    // Reseeded for each pattern, so a reported step number can be reproduced.
    uint32_t seed = 7;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 100000; ++step) {
      // Unsigned arithmetic keeps wraparound defined for negative starts; the last pattern peaks
      // at 2147483348 + 299 = 2147483647, exactly the int32_t maximum.
      const int32_t id = (int32_t)((uint32_t)pattern.first + (next() % 300) * (uint32_t)pattern.stride);
      // The shift skips the generator's weak low bits: with two draws per step, next() % 4 here
      // would just alternate 1 and 3, and nothing would be erased.
      switch ((next() >> 8) % 4) {
        case 0:
        case 1:
          map.At(id, 0) += 1;
          expected[id] += 1;
          break;
        case 2:
          EXPECT_EQ(map.Erase(id), expected.erase(id) == 1);
          break;
        default: {
          const int* found = map.Find(id);
          auto it = expected.find(id);
          // Stops on a mismatch, so the dereference of it below is valid whenever found is set.
          ASSERT_EQ(found != nullptr, it != expected.end()) << step;
          if (found) {
            EXPECT_EQ(*found, it->second);
          }
        }
      }
      ASSERT_EQ(map.Size(), expected.size());
      // First true at step 49999, so the second half refills a map that was filled and cleared.
      if (step % 50000 == 49999) {
        map.Clear();
        expected.clear();
        EXPECT_EQ(map.Find(id), nullptr);
      }
    }
    for (const auto& e : expected) EXPECT_EQ(*map.Find(e.first), e.second);
    map.Reserve(100000);
    for (const auto& e : expected) EXPECT_EQ(*map.Find(e.first), e.second);
  }
}
