// The name look-ups and orders the batch reader relies on give the answers of the plain
// walks over their tables (letter-case-blind comparisons, std::sort), for the names as
// written and for every near miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventObjectInfo.h"

namespace {

// The walks themselves.
int WalkTypeName(const char* text, const char* prefix, int count, const char* (*name)(int)) {
  // The prefix and the name after it must match in letter case, unlike in the layer and enum
  // walks. An index whose name is null is skipped.
  if (!text || strncmp(text, prefix, strlen(prefix)) != 0) return -1;
  for (int i = 0; i < count; ++i)
    if (name(i) && strcmp(text + strlen(prefix), name(i)) == 0) return i;
  return -1;
}

int WalkLayer(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < EVENT_LAYER_COUNT; ++i)
    if (strcasecmp(text, GetEventLayerName(i)) == 0) return i;
  // These older names stand for layer indexes 0 to 3 and are tried after the current names, so a
  // current name wins.
  static const char* const kOlder[] = {"Common", "Racon", "Clash", "Warfare"};
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(text, kOlder[i]) == 0) return i;
  return -1;
}

int WalkEnum(const char* items, const char* text) {
  if (!items || !text) return -1;
  // Empty items count too: in "A,,B" the items have indexes 0, 1 and 2, and an empty text finds
  // index 1.
  int index = 0;
  for (const char* p = items;; ++index) {
    const char* end = strchr(p, ',');
    const size_t length = end ? (size_t)(end - p) : strlen(p);
    // Lengths are compared first, so "Fir" cannot match the start of "Fire". A text with a comma
    // in it finds nothing, as no item contains one.
    if (length == strlen(text) && strncasecmp(p, text, length) == 0) return index;
    if (!end) return -1;
    p = end + 1;
  }
}

// A name with every letter case turned, and some near misses of it.
std::vector<std::string> Variants(const std::string& name) {
  std::string upper = name, lower = name, swapped = name;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  for (char& c : swapped) c = isupper((unsigned char)c) ? (char)tolower((unsigned char)c) : (char)toupper((unsigned char)c);
  std::vector<std::string> v = {name, upper, lower, swapped, name + " ", " " + name, name + "x", name + ",", name + "0"};
  // An empty name has no letter to cut off, and substr(1) on it would throw.
  if (!name.empty()) {
    v.push_back(name.substr(0, name.size() - 1));
    v.push_back(name.substr(1));
  }
  return v;
}

}  // namespace

TEST(EventNameLookup, TypeTextsAnswerAsTheWalk) {
  std::vector<std::string> texts = {"", "eEventBoxType_", "eEventPointType_", "eEventBoxType", "EventBoxType_Start"};
  // The loop runs one past the last index to reach the end of the table, where a null name is
  // skipped. Each name is also tried behind the other kind's prefix, where it counts only if that
  // kind has the same name.
  for (int i = 0; i <= eEventBoxType_Max + 1; ++i)
    if (const char* n = GetEventBoxTypeShortName(i))
      for (const std::string& v : Variants(n)) texts.push_back("eEventBoxType_" + v), texts.push_back("eEventPointType_" + v);
  for (int i = 0; i <= eEventPointType_Count + 1; ++i)
    if (const char* n = GetEventPointTypeShortName(i))
      for (const std::string& v : Variants(n)) texts.push_back("eEventPointType_" + v), texts.push_back("eEventBoxType_" + v);
  for (const std::string& t : texts) {
    // The walk says -1 for no match, while the look-ups answer eEventBoxType_Max or
    // eEventPointType_Count, so -1 is turned into those below.
    const int box = WalkTypeName(t.c_str(), "eEventBoxType_", eEventBoxType_Max + 1, GetEventBoxTypeShortName);
    const int point = WalkTypeName(t.c_str(), "eEventPointType_", eEventPointType_Count + 1, GetEventPointTypeShortName);
    EXPECT_EQ(VEventBatchReader::FindEventBoxType(t.c_str()), box < 0 ? eEventBoxType_Max : box) << "'" << t << "'";
    EXPECT_EQ(VEventBatchReader::FindEventPointType(t.c_str()), point < 0 ? eEventPointType_Count : point) << "'" << t << "'";
  }
  EXPECT_EQ(VEventBatchReader::FindEventBoxType(nullptr), eEventBoxType_Max);
  EXPECT_EQ(VEventBatchReader::FindEventPointType(nullptr), eEventPointType_Count);
  // Every box type's own text, and the text of one out of range, read back.
  for (int i = -1; i <= eEventBoxType_Max + 1; ++i) {
    // Any index out of range is written as a text that reads back as eEventBoxType_Max.
    const int expected = i >= 0 && i <= eEventBoxType_Max ? i : eEventBoxType_Max;
    EXPECT_EQ(VEventBatchReader::FindEventBoxType(VEventBatchReader::EventBoxTypeText(i).c_str()), expected) << i;
  }
}

TEST(EventNameLookup, LayerNamesAnswerAsTheWalk) {
  // Near misses of the numbered names: one digit, three digits, a letter, a space or a sign in
  // place of a digit, and numbers past the last layer, Stage25. A parser that simply read a number
  // would accept some of them.
  std::vector<std::string> texts = {"",        "S",       "Stage",   "Stage0",  "Stage00", "Stage26", "Stage29",
                                    "Stage99", "Stage1",  "Stage011", "Stage0a", "Stage 1", "Stage-1", "Stage+1",
                                    "Racon",   "Clash",   "Warfare", "racon",   "WARFARE", "Nowhere", "Stage\xC3\xA9"};
  for (int i = 0; i < EVENT_LAYER_COUNT; ++i)
    for (const std::string& v : Variants(GetEventLayerName(i))) texts.push_back(v);
  for (const std::string& t : texts) {
    const int expected = WalkLayer(t.c_str());
    EXPECT_EQ(FindEventLayerIndex(t.c_str()), expected) << "'" << t << "'";
    // An unknown name gives the empty mask 0, not a shift by -1. Stage01 at index 4 gives 1 << 4 =
    // 16.
    EXPECT_EQ(GetEventLayerBit(t.c_str()), expected < 0 ? 0 : (int32_t)(1u << expected)) << "'" << t << "'";
  }
  EXPECT_EQ(FindEventLayerIndex(nullptr), -1);
  EXPECT_EQ(FindEventLayerIndex("Stage01"), 4);
  EXPECT_EQ(FindEventLayerIndex("Stage25"), EVENT_LAYER_COUNT - 1);
}

TEST(EventNameLookup, EnumItemsAnswerAsTheWalk) {
  // The lists cover empty items at the start, middle and end, an empty list, and items equal but
  // for letter case. The accented pair differs in its second byte, A9 against 89, and must be
  // treated just as the walk treats it.
  const char* lists[] = {"None,Fire,Ice", "A,,B", ",Lead", "Trail,", "", "x", "Ab,aB,AB", "Fire,Fire",
                         "\xC3\xA9t\xC3\xA9,\xC3\x89T\xC3\x89", GetEventLayerItems()};
  std::vector<std::string> names = {"", ",", "Fire,Ice", "None,", "\xC3\xA9T\xC3\xA9", "\xC3\x89t\xC3\xA9", "Fir", "Fires"};
  for (const char* items : lists) {
    std::string item;
    // Splits the list at commas and adds the variants of each item, empty ones included. The end
    // of the string closes the last item, so the loop stops after that item is stored.
    for (const char* p = items;; ++p) {
      if (*p && *p != ',') {
        item += *p;
        continue;
      }
      for (const std::string& v : Variants(item)) names.push_back(v);
      item.clear();
      if (!*p) break;
    }
  }
  // Names gathered from all lists are tried on each list, so most look-ups also test names that
  // belong elsewhere.
  for (const char* items : lists)
    for (const std::string& n : names)
      EXPECT_EQ(FindEventEnumItem(items, n.c_str()), WalkEnum(items, n.c_str())) << "'" << items << "' '" << n << "'";
  EXPECT_EQ(FindEventEnumItem(nullptr, "A"), -1);
  EXPECT_EQ(FindEventEnumItem("A", nullptr), -1);
  // When several items match, the first one wins.
  EXPECT_EQ(FindEventEnumItem("Ab,aB,AB", "ab"), 0);
  EXPECT_EQ(FindEventEnumItem("A,,B", ""), 1);
}

namespace {
// Keys of many kinds of order: sorted, reversed, interleaved runs (as a file lists boxes
// then points over layers), keys apart only in their high or only in their low bits.
std::vector<int32_t> MakeKeys(size_t n, int pattern, uint32_t& state) {
  std::vector<int32_t> keys(n);
  for (size_t i = 0; i < n; ++i) {
    // The state moves on for each key and is passed by reference, so later calls go on from where
    // this one stopped.
    state = state * 1664525u + 1013904223u;
    switch (pattern) {
      case 0: keys[i] = (int32_t)i - (int32_t)(n / 2); break;
      case 1: keys[i] = (int32_t)(n - i) * 3; break;
      // Eight interleaved runs: position 9 gives 9 / 8 + (9 % 8) * 100000 = 100001.
      case 2: keys[i] = (int32_t)(i / 8) + (int32_t)(i % 8) * 100000; break;
      // The shift is done unsigned, as a signed one could overflow. From position 1024 the keys
      // turn negative, and from 2048 they repeat.
      case 3: keys[i] = (int32_t)((uint32_t)i << 21); break;
      case 4: keys[i] = (int32_t)(state & 0xFFu); break;
      default: keys[i] = (int32_t)state; break;
    }
  }
  // Puts both ends of the int range among the keys, where a sort that mishandles the sign would
  // show it.
  if (n > 2) keys[n / 3] = INT_MIN, keys[n / 2] = INT_MAX;
  return keys;
}
}  // namespace

TEST(EventNameLookup, EntriesAreOrderedAsStdSortOrdersThem) {
  uint32_t state = 7;
  // Covers no entries, a single one, and sizes on both sides of 256.
  for (size_t n : {0, 1, 2, 255, 256, 257, 1000, 5000})
    for (int pattern = 0; pattern < 6; ++pattern) {
      SCOPED_TRACE(testing::Message() << n << " entries, pattern " << pattern);
      std::vector<int32_t> keys = MakeKeys(n, pattern, state);
      std::sort(keys.begin(), keys.end());
      // Equal keys are dropped, since the order of their records would not be fixed. Repeated keys
      // are tested further down through positions.
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      // A scattered order of the keys, each with a record that knows it.
      for (size_t i = keys.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(keys[i - 1], keys[(state >> 8) % i]);
      }
      std::vector<VEventInfoTable::value_type> entries;
      for (int32_t key : keys) {
        std::unique_ptr<VEventObjectInfo> record(CreateEventObjectInfo("EventBox", eEventBoxType_Start));
        // The record carries its own key, so the check after sorting shows that records moved
        // along with their keys.
        record->m_iGenerateID = key;
        entries.emplace_back(key, std::move(record));
      }
      VEventBatchReader::SortByKey(entries);
      std::sort(keys.begin(), keys.end());
      ASSERT_EQ(entries.size(), keys.size());
      for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(entries[i].first, keys[i]);
        ASSERT_TRUE(entries[i].second);
        EXPECT_EQ(entries[i].second->m_iGenerateID, keys[i]);
      }
      // Keys repeated: positions of one key stay in their order (std::stable_sort's order).
      std::vector<int32_t> repeated = MakeKeys(n, pattern, state);
      // Makes equal neighbours at positions 0 and 1, 3 and 4, and so on. Writing i + 1 < size
      // avoids size - 1, which would wrap for an empty vector.
      for (size_t i = 0; i + 1 < repeated.size(); i += 3) repeated[i + 1] = repeated[i];
      std::vector<uint64_t> order;
      // Key and position share one 64-bit value. The position is in the low 32 bits, which the
      // cast in the last loop reads back.
      for (size_t i = 0; i < repeated.size(); ++i)
        order.push_back(VEventBatchReader::KeyedPosition(repeated[i], (uint32_t)i));
      std::vector<uint32_t> expected(repeated.size());
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = (uint32_t)i;
      // Sorts positions by their key; the stable sort keeps equal keys in rising position, the
      // order SortKeyedPositions must give.
      std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return repeated[a] < repeated[b]; });
      VEventBatchReader::SortKeyedPositions(order);
      ASSERT_EQ(order.size(), expected.size());
      for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ((uint32_t)order[i], expected[i]) << i;
    }
}
