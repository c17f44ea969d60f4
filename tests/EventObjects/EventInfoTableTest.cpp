// The record table against an ordered map: the same entries in key order whatever
// the order of insertions, erasures and merges.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EventObjects/VEventInfoTable.h"
#include "EventObjects/VStartEventBoxInfo.h"

namespace {
std::unique_ptr<VEventObjectInfo> Record(int32_t id) {
  auto record = std::make_unique<VStartEventBoxInfo>();
  record->m_ID = id;
  return record;
}

// (key, m_ID) of every entry in iteration order.
std::vector<std::pair<int32_t, int32_t>> Entries(const VEventInfoTable& table) {
  std::vector<std::pair<int32_t, int32_t>> entries;
  // A null record shows as -1, which no filled entry has, since step numbers start at 0.
  for (const auto& [key, record] : table) entries.emplace_back(key, record ? record->m_ID : -1);
  return entries;
}
std::vector<std::pair<int32_t, int32_t>> Entries(const std::map<int32_t, int32_t>& model) {
  return {model.begin(), model.end()};
}
}  // namespace

TEST(EventInfoTable, MatchesAnOrderedMapUnderEveryOperation) {
  VEventInfoTable table;
  std::map<int32_t, int32_t> model;
  // The fixed seed makes each run the same, so a failure at some step can be repeated.
  uint32_t state = 99;
  for (int step = 0; step < 4000; ++step) {
    state = state * 1103515245u + 12345u;
    // Keys lie from -150 to 149. With so few keys over 4000 steps, taken and missing keys both
    // come up often, and negative ones test signed order.
    const int32_t key = (int32_t)((state >> 8) % 300) - 150;
    switch ((state >> 20) % 5) {
      case 0: {  // try_emplace, then set when made
        auto placed = table.try_emplace(key);
        ASSERT_EQ(placed.second, model.count(key) == 0);
        // A new entry starts without a record, so it is filled at once; the default case later
        // reads m_ID through it.
        if (placed.second) placed.first->second = Record(step);
        model.try_emplace(key, step);
        break;
      }
      case 1:
        // On a taken key both containers keep their old value.
        ASSERT_EQ(table.emplace(key, Record(step)).second, model.emplace(key, step).second);
        break;
      case 2:
        ASSERT_EQ(table.erase(key), model.erase(key));
        break;
      case 3: {  // a sorted batch of new and taken keys; the batch wins
        std::vector<VEventInfoTable::value_type> batch;
        // Seven keys, from key to key + 18 in steps of 3, already in rising order.
        for (int32_t k = key; k < key + 20; k += 3) {
          batch.emplace_back(k, Record(step));
          model[k] = step;
        }
        table.Merge(batch);
        EXPECT_TRUE(batch.empty());
        break;
      }
      default: {
        const auto found = table.find(key);
        ASSERT_EQ(found != table.end(), model.count(key) == 1);
        EXPECT_EQ(table.count(key), model.count(key));
        // For a missing key at() answers null, where std::map would throw.
        EXPECT_EQ(table.at(key) != nullptr, model.count(key) == 1);
        if (found != table.end()) {
          EXPECT_EQ(found->second->m_ID, model[key]);
        }
        break;
      }
    }
    ASSERT_EQ(table.size(), model.size());
  }
  // The loop compares sizes and single look-ups; here the order and contents of the whole table
  // are compared.
  EXPECT_EQ(Entries(table), Entries(model));
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.at(0), nullptr);
}
