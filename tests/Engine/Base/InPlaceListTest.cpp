// The list whose clean-ups walk it in place: what a callee does to the list at an element's
// turn (takes elements out, lists new ones, clears it, starts a clean-up of its own, throws),
// and which elements the clean-up takes (docs/engine/base-library.md).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Base/VInPlaceList.h"

namespace {
using List = VInPlaceList<std::string>;

std::vector<std::string> Listed(const List& list) { return std::vector<std::string>(list.begin(), list.end()); }

// A list of a, b, c, d.
void Fill(List& list) {
  for (const char* name : {"a", "b", "c", "d"}) list.push_back(name);
}
}  // namespace

TEST(InPlaceList, AsAVector) {
  List list;
  Fill(list);
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1], "b");
  EXPECT_EQ(list.at(3), "d");
  EXPECT_THROW(list.at(4), std::out_of_range);
  EXPECT_EQ(list.back(), "d");
  list.EraseAt(1);
  EXPECT_EQ(list.RemoveIf([](const std::string& s) { return s == "d"; }), 1u);
  list.emplace_back("e");
  list[0] = "A";  // in place
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"A", "c", "e"}));
  list.clear();
  EXPECT_TRUE(list.empty());
}

// Each row: what the callee does when the clean-up hands it the first element (which is out
// of the list by then), which elements the clean-up takes, and what is listed afterwards.
TEST(InPlaceList, ACleanUpTakesWhatWasListedWhenItBeganAndIsStillListedAtItsTurn) {
  struct Case {
    const char* name;
    std::function<void(List&)> callee;
    std::vector<std::string> taken, listed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](List&) {}, {"a", "b", "c", "d"}, {}},
      {"takes the second out", [](List& l) { l.EraseAt(0); }, {"a", "c", "d"}, {}},
      {"lists one: it waits", [](List& l) { l.push_back("e"); }, {"a", "b", "c", "d"}, {"e"}},
      {"takes the second out and lists one", [](List& l) { l.EraseAt(0), l.push_back("e"); }, {"a", "c", "d"}, {"e"}},
      {"takes all but the last out and lists two",
       [](List& l) { l.RemoveIf([](const std::string& s) { return s != "d"; }), l.push_back("e"), l.push_back("f"); },
       {"a", "d"}, {"e", "f"}},
      {"clears", [](List& l) { l.clear(); }, {"a"}, {}},
      {"clears and lists one", [](List& l) { l.clear(), l.push_back("e"); }, {"a"}, {"e"}},
      {"a clean-up of its own takes the rest, then lists one",
       [](List& l) { l.TakeEach([](std::string&) { return true; }), l.push_back("e"); }, {"a"}, {"e"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    List list;
    Fill(list);
    std::vector<std::string> taken;
    bool first = true;
    EXPECT_TRUE(list.TakeEach([&](std::string& s) {
      for (const std::string& still : list) EXPECT_NE(still, s) << "handed over while listed";
      taken.push_back(s);
      if (std::exchange(first, false)) k.callee(list);
      return true;
    }));
    EXPECT_EQ(taken, k.taken);
    EXPECT_EQ(Listed(list), k.listed);
  }
}

TEST(InPlaceList, ACleanUpThatACalleeEndsOrInterruptsLeavesTheRestListed) {
  List list;
  Fill(list);
  // take answers false at "b": "c" and "d" stay, in their order.
  std::vector<std::string> taken;
  EXPECT_FALSE(list.TakeEach([&](std::string& s) {
    taken.push_back(s);
    return s != "b";
  }));
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"c", "d"}));
  // A callee throws at "c" after listing "e": "d" and "e" stay, for the next clean-up.
  EXPECT_THROW(list.TakeEach([&](std::string& s) -> bool {
    list.push_back("e");
    throw std::runtime_error(s);
  }),
               std::runtime_error);
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"d", "e"}));
  list.push_back("f");
  EXPECT_EQ(list[2], "f");
}

// A clean-up made of two walks takes, in the second, only what was listed when the first began.
TEST(InPlaceList, ACleanUpMayTakeWhatWasListedBeforeItsWalkBegan) {
  List list;
  Fill(list);
  const uint64_t before = list.Listing();
  list.push_back("e");  // listed meanwhile (a callee of the clean-up's first walk)
  std::vector<std::string> taken;
  EXPECT_TRUE(list.TakeEach(before, [&](std::string& s) {
    taken.push_back(s);
    return true;
  }));
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"e"}));
}
