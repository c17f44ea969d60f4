// The address map behind the engine's entity list and live particle effects: it must
// answer like a plain map for every way objects lie in memory (side by side, strided,
// scattered), through entering, erasing, emptying and growing. The addresses are
// only compared, never followed, so made-up ones serve.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Base/VPointerMap.h"

namespace {
struct Layout {
  const char* name;
  uint64_t base, stride;  // the i-th object lies at base + i * stride (scattered: stride 0)
};

const void* AddressOf(const Layout& l, uint32_t i) {
  uint64_t a = l.base + (uint64_t)i * l.stride;
  if (l.stride == 0) {
    uint64_t x = (uint64_t)i * 0x9E3779B97F4A7C15ull + 0x1234567ull;
    x ^= x >> 29;
    a = (l.base + (x & 0xFFFFFFFFFFull)) & ~(uint64_t)15;
  }
  return reinterpret_cast<const void*>((uintptr_t)a);
}
}  // namespace

namespace {
template <class Map>
void AgreesWithAPlainMap();
}  // namespace

// Both ways of placing keys: following the addresses, and spread over the whole address.
TEST(VPointerMap, AgreesWithAPlainMapForEveryLayout) {
  AgreesWithAPlainMap<VPointerMap<size_t>>();
  AgreesWithAPlainMap<VPointerMap<size_t, true>>();
}

namespace {
template <class Map>
void AgreesWithAPlainMap() {
  const Layout layouts[] = {
      {"objects side by side", 0x7f0000001000ull, 1160},
      {"small objects", 0x7f0000001000ull, 16},
      {"one per 256 bytes", 0x7f0000000000ull, 256},
      {"one per 64 KiB block", 0x7f0000000000ull, 65536},
      {"one per megabyte", 0x7f0000000000ull, 1u << 20},
      {"scattered", 0x7f0000000000ull, 0},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Map map;
    std::map<const void*, size_t> expected;
    uint32_t seed = 11;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 120000; ++step) {
      const void* key = AddressOf(layout, next() % 5000);
      switch ((next() >> 8) % 4) {
        case 0:
        case 1:
          map.Set(key, (size_t)step);
          expected[key] = (size_t)step;
          break;
        case 2:
          ASSERT_EQ(map.Erase(key), expected.erase(key) == 1) << step;
          break;
        default: {
          const size_t* found = map.Find(key);
          auto it = expected.find(key);
          ASSERT_EQ(found != nullptr, it != expected.end()) << step;
          if (found) {
            EXPECT_EQ(*found, it->second);
          }
        }
      }
      ASSERT_EQ(map.Size(), expected.size());
      if (step == 60000) {
        map.Clear();
        expected.clear();
        EXPECT_FALSE(map.Contains(key));
      }
    }
    for (const auto& e : expected) EXPECT_EQ(*map.Find(e.first), e.second);
    map.Reserve(50000);
    for (const auto& e : expected) EXPECT_EQ(*map.Find(e.first), e.second);
    // Emptied one by one, in the order entered, nothing else is lost on the way.
    std::vector<const void*> keys;
    for (const auto& e : expected) keys.push_back(e.first);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(map.Erase(keys[i]));
      if (i + 1 < keys.size()) {
        ASSERT_TRUE(map.Contains(keys[keys.size() - 1]));
      }
    }
    EXPECT_TRUE(map.Empty());
  }
}
}  // namespace

TEST(VPointerMap, ANullAddressIsNeverEntered) {
  VPointerMap<int> map;
  map.Set(nullptr, 1);
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Contains(nullptr));
  EXPECT_FALSE(map.Erase(nullptr));
  int a = 0;
  map.Set(&a, 2);
  map.Set(&a, 3);  // overwritten, not entered twice
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_EQ(*map.Find(&a), 3);
}
