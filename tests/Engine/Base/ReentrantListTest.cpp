// The list behind the per-frame walks of the managers and the scene manager: what a
// walk calls may add, remove, clear or walk again, and the walk calls exactly what is
// still listed at its turn (the sanitizer build checks that nothing freed is touched).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Base/VRefCounter.h"
#include "Base/VReentrantList.h"

namespace {
struct Item {
  explicit Item(std::string n) : name(std::move(n)) {}
  std::string name;
  std::function<void()> onCall;
};

// A counted object that tells when it goes and may take itself out of a list then.
struct Counted : VRefCounter {
  Counted(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
  ~Counted() override {
    log->push_back(name + " gone");
    if (list) list->Remove(this);
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> onCall;
  VReentrantList<Counted, VSmartPtr<Counted>>* list = nullptr;
};

std::vector<std::string> Names(VReentrantList<Item>& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i)->name);
  return out;
}
}  // namespace

TEST(ReentrantList, AddRemoveAndOrder) {
  Item a("a"), b("b"), c("c");
  VReentrantList<Item> list;
  EXPECT_TRUE(list.Add(&a));
  EXPECT_FALSE(list.Add(&a));  // once
  EXPECT_FALSE(list.Add(nullptr));
  list.Add(&b);
  list.Add(&c);
  EXPECT_TRUE(list.Remove(&b));
  EXPECT_FALSE(list.Remove(&b));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
  list.Add(&b);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_TRUE(list.Contains(&c));
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.Contains(&a));
}

// Each row: what the first item's call does to the list, which items the walk calls,
// and what is listed afterwards.
TEST(ReentrantList, AWalkCallsWhatIsStillListedAtItsTurn) {
  struct Case {
    const char* name;
    std::function<void(VReentrantList<Item>&, std::vector<Item*>&)> action;
    std::vector<std::string> called, listed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&, auto&) {}, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"removes itself", [](auto& l, auto& it) { l.Remove(it[0]); }, {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {"removes the next two", [](auto& l, auto& it) { l.Remove(it[1]), l.Remove(it[2]); }, {"a", "d"}, {"a", "d"}},
      {"adds one: it waits", [](auto& l, auto& it) { l.Add(it[4]); }, {"a", "b", "c", "d"}, {"a", "b", "c", "d", "e"}},
      {"removes and adds back: it waits", [](auto& l, auto& it) { l.Remove(it[2]), l.Add(it[2]); }, {"a", "b", "d"},
       {"a", "b", "d", "c"}},
      {"clears", [](auto& l, auto&) { l.Clear(); }, {"a"}, {}},
      {"clears and adds", [](auto& l, auto& it) { l.Clear(), l.Add(it[3]); }, {"a"}, {"d"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Item a("a"), b("b"), c("c"), d("d"), e("e");
    std::vector<Item*> items = {&a, &b, &c, &d, &e};
    VReentrantList<Item> list;
    for (int i = 0; i < 4; ++i) list.Add(items[(size_t)i]);
    std::vector<std::string> called;
    a.onCall = [&] { k.action(list, items); };
    list.ForEach([&](Item* i) {
      called.push_back(i->name);
      if (i->onCall) i->onCall();
    });
    EXPECT_EQ(called, k.called);
    EXPECT_EQ(Names(list), k.listed);
    EXPECT_FALSE(list.IsWalking());
  }
}

// A walk inside a walk: the inner one sees the holes and the additions of the outer
// one's calls so far; the places close once the outer walk is over.
TEST(ReentrantList, NestedWalks) {
  Item a("a"), b("b"), c("c"), d("d");
  VReentrantList<Item> list;
  for (Item* i : {&a, &b, &c}) list.Add(i);
  std::vector<std::string> called;
  bool nested = false;
  list.ForEach([&](Item* i) {
    called.push_back(i->name);
    if (i != &a || nested) return;
    nested = true;
    list.Remove(&b);
    list.Add(&d);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Get(1), &c);  // read through the hole
    list.ForEach([&](Item* j) { called.push_back("inner " + j->name); });
  });
  EXPECT_EQ(called, (std::vector<std::string>{"a", "inner a", "inner c", "inner d", "c"}));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "d"}));
}

// With references: an object taken out from inside its own call lives until the call
// returns; a clear lets the objects go only once the list is consistent (an object
// that takes itself out as it goes finds it so); nothing is called after it went.
TEST(ReentrantList, ReferencesOutliveTheCallThatTakesThemOut) {
  std::vector<std::string> log;
  VReentrantList<Counted, VSmartPtr<Counted>> list;
  Counted* a = new Counted("a", &log);
  Counted* b = new Counted("b", &log);
  Counted* c = new Counted("c", &log);
  for (Counted* x : {a, b, c}) {
    x->list = &list;
    list.Add(x);
  }
  a->onCall = [&] {
    list.Remove(a);
    log.push_back("a still here: " + a->name);
    list.Remove(b);  // b goes at once: nothing holds it
  };
  list.ForEach([&](Counted* x) {
    log.push_back("call " + x->name);
    if (x->onCall) x->onCall();
  });
  EXPECT_EQ(log, (std::vector<std::string>{"call a", "a still here: a", "b gone", "a gone", "call c"}));
  log.clear();
  Counted* d = new Counted("d", &log);
  d->list = &list;
  list.Add(d);
  c->onCall = [&] { list.Clear(); };
  list.ForEach([&](Counted* x) {
    log.push_back("call " + x->name);
    if (x->onCall) x->onCall();
  });
  EXPECT_EQ(log, (std::vector<std::string>{"call c", "d gone", "c gone"}));
  EXPECT_TRUE(list.IsEmpty());
}

// Many objects taking each other out during one walk: the list stays in order and the
// places close after it.
TEST(ReentrantList, ManyRemovalsInOneWalk) {
  constexpr int n = 1000;
  std::vector<Item> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.emplace_back(std::to_string(i));
  VReentrantList<Item> list;
  for (Item& i : items) list.Add(&i);
  int calls = 0;
  list.ForEach([&](Item* i) {
    ++calls;
    const size_t at = (size_t)(i - items.data());
    if (at + 1 < items.size()) list.Remove(&items[at + 1]);
  });
  EXPECT_EQ(calls, n / 2);
  ASSERT_EQ(list.GetCount(), n / 2);
  for (int k = 0; k < n / 2; ++k) EXPECT_EQ(list.Get(k), &items[(size_t)k * 2]);
}

// The list's owner destroyed by a call: every walk under way (the nested ones too) ends
// at once and answers false, without touching the list again; with references, the
// objects go with the list (one that takes itself out as it goes finds nothing) except
// the one being called, which the walk holds until its call returns.
TEST(ReentrantList, AWalkEndsWhenACallDestroysTheList) {
  std::vector<std::string> log;
  auto list = std::make_unique<VReentrantList<Counted, VSmartPtr<Counted>>>();
  Counted* a = new Counted("a", &log);
  Counted* b = new Counted("b", &log);
  Counted* c = new Counted("c", &log);
  for (Counted* x : {a, b, c}) {
    x->list = list.get();
    list->Add(x);
  }
  // A walk that a host's exception ends (at a walk's call out) leaves the list to the test,
  // which lets it go with the objects it holds.
  const VOnExit dropList([&] {
    if (!list) return;
    for (Counted* y : {a, b, c}) y->list = nullptr;
    list.reset();
  });
  bool innerAnswer = true;
  b->onCall = [&] {
    innerAnswer = list->ForEach([&](Counted* x) {
      log.push_back("inner " + x->name);
      if (x != b) return;
      for (Counted* y : {a, b, c}) y->list = nullptr;
      list.reset();
      log.push_back("list gone");
    });
  };
  const bool outerAnswer = list->ForEach([&](Counted* x) {
    log.push_back("call " + x->name);
    if (x->onCall) x->onCall();
  });
  EXPECT_FALSE(innerAnswer);
  EXPECT_FALSE(outerAnswer);
  EXPECT_EQ(log, (std::vector<std::string>{"call a", "call b", "inner a", "inner b", "a gone", "c gone", "list gone", "b gone"}));
}

// A call that unwinds out of the walk (a script error, say) ends the walk: the list
// is walked again normally and closes the holes left meanwhile.
TEST(ReentrantList, AWalkLeftByAnExceptionEnds) {
  Item a("a"), b("b"), c("c");
  VReentrantList<Item> list;
  for (Item* i : {&a, &b, &c}) list.Add(i);
  EXPECT_THROW(list.ForEach([&](Item* i) {
    list.Remove(&b);
    if (i == &a) throw std::runtime_error("unwound");
  }),
               std::runtime_error);
  EXPECT_FALSE(list.IsWalking());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
  std::vector<std::string> called;
  EXPECT_TRUE(list.ForEach([&](Item* i) { called.push_back(i->name); }));
  EXPECT_EQ(called, (std::vector<std::string>{"a", "c"}));
}
