#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VOnExit.h"
#include "Base/VTypedObject.h"

namespace {
struct Recorder : IVisCallbackHandler_cl {
  std::vector<VCallback*> seen;
  std::function<void()> onCall;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    seen.push_back(d ? d->m_pSender : nullptr);
    if (onCall) onCall();
  }
};
}  // namespace

TEST(Callback, TriggerSetsSenderAndHandlersTellCallbacksApart) {
  VCallback a(420), b(420);
  Recorder r;
  a.RegisterCallback(&r);
  b.RegisterCallback(&r);
  IVisCallbackDataObject_cl d;
  a.TriggerCallbacks(&d);
  b.TriggerCallbacks(&d);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0], &a);
  EXPECT_EQ(r.seen[1], &b);
  EXPECT_EQ(a.GetCallbackNumber(), b.GetCallbackNumber());
}

TEST(Callback, DispatchSurvivesDeregistrationAndRegistrationDuringTrigger) {
  VCallback cb;
  Recorder first, second, late;
  first.onCall = [&] { cb.DeregisterCallback(&second); cb.RegisterCallback(&late); };
  cb.RegisterCallback(&first);
  cb.RegisterCallback(&second);
  cb.TriggerCallbacks();
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_TRUE(second.seen.empty());  // removed before its turn
  EXPECT_TRUE(late.seen.empty());    // added during the trigger: next time
  first.onCall = nullptr;
  cb.TriggerCallbacks();
  EXPECT_EQ(late.seen.size(), 1u);
}

namespace {
// A handler with its own sorting key.
struct Keyed : Recorder {
  explicit Keyed(int64_t key) : m_iKey(key) {}
  int64_t GetCallbackSortingKey(VCallback*) override { return m_iKey; }
  int64_t m_iKey;
};
}  // namespace

// Many handlers, each taking itself and the two after it off, then some of them coming
// back: only those still registered when their turn comes are called, each once.
TEST(Callback, ManyHandlersDeregisteringEachOther) {
  VCallback cb;
  constexpr int n = 300;
  std::vector<Recorder> handlers(n);
  for (int i = 0; i < n; ++i) {
    handlers[(size_t)i].onCall = [&cb, &handlers, i] {
      for (int k = i; k < i + 3 && k < n; ++k) cb.DeregisterCallback(&handlers[(size_t)k]);
      if (i % 2 == 0) cb.RegisterCallback(&handlers[(size_t)i]);  // back for the next trigger
    };
    cb.RegisterCallback(&handlers[(size_t)i]);
  }
  cb.TriggerCallbacks();
  for (int i = 0; i < n; ++i) EXPECT_EQ(handlers[(size_t)i].seen.size(), i % 3 == 0 ? 1u : 0u) << i;
  // The ones that came back are registered once each, in the order they came.
  std::vector<Recorder*> expected;
  for (int i = 0; i < n; i += 3)
    if (i % 2 == 0) expected.push_back(&handlers[(size_t)i]);
  ASSERT_EQ(cb.GetCallbackCount(), (int)expected.size());
  for (int i = 0; i < cb.GetCallbackCount(); ++i) EXPECT_EQ(cb.GetCallback(i), expected[(size_t)i]);
  for (Recorder& h : handlers) h.onCall = nullptr;
  cb.TriggerCallbacks();
  for (int i = 0; i < n; ++i) EXPECT_EQ(handlers[(size_t)i].seen.size(), (i % 3 == 0 ? 1u : 0u) + (i % 6 == 0 ? 1u : 0u)) << i;
}

// A handler that destroys itself, one that destroys a later one (which deregisters in
// its destructor), and one that destroys the callback: nothing gone is touched.
TEST(Callback, HandlersAndTheCallbackDestroyedDuringTheTrigger) {
  struct Owned : Recorder {
    VCallback* m_pCallback = nullptr;
    ~Owned() override {
      if (m_pCallback) m_pCallback->DeregisterCallback(this);
    }
  };
  auto cb = std::make_unique<VCallback>();
  // The test holds the handlers until they delete themselves: a registration that throws
  // (the host's exception at a call out) ends the test with them still its own.
  auto self = std::make_unique<Owned>();
  auto victim = std::make_unique<Owned>();
  Recorder killer, last;
  self->m_pCallback = victim->m_pCallback = cb.get();
  // The closures read their captures before the deletes: a closure of the deleted
  // handler is gone with it.
  self->onCall = [&self] { self.reset(); };
  killer.onCall = [&victim] { victim.reset(); };
  cb->RegisterCallback(self.get());
  cb->RegisterCallback(&killer);
  cb->RegisterCallback(victim.get());
  cb->RegisterCallback(&last);
  cb->TriggerCallbacks();
  EXPECT_EQ(self, nullptr);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(last.seen.size(), 1u);
  EXPECT_EQ(cb->GetCallbackCount(), 2);

  Recorder after;
  last.onCall = [&cb] { cb.reset(); };
  cb->RegisterCallback(&after);
  cb->TriggerCallbacks();  // ends with the callback
  EXPECT_EQ(cb, nullptr);
  EXPECT_TRUE(after.seen.empty());
}

// A handler that triggers the callback again: the inner trigger calls the handlers
// still registered, skips those that left, and the waiting ones join after the outer.
TEST(Callback, NestedTriggersShareWhatLeavesAndWhatWaits) {
  VCallback cb;
  Recorder outer, gone, stays, late;
  int depth = 0;
  outer.onCall = [&] {
    if (depth++ > 0) return;
    cb.DeregisterCallback(&gone);
    cb.RegisterCallback(&late);
    cb.TriggerCallbacks();
  };
  cb.RegisterCallback(&outer);
  cb.RegisterCallback(&gone);
  cb.RegisterCallback(&stays);
  cb.TriggerCallbacks();
  EXPECT_EQ(outer.seen.size(), 2u);
  EXPECT_TRUE(gone.seen.empty());
  EXPECT_EQ(stays.seen.size(), 2u);  // once in each trigger
  EXPECT_TRUE(late.seen.empty());
  EXPECT_TRUE(cb.IsRegistered(&late));
  EXPECT_EQ(cb.GetCallbackCount(), 3);
  cb.TriggerCallbacks();
  EXPECT_EQ(late.seen.size(), 1u);
}

// Keys order the calls; a handler registered during a trigger takes its key's place
// once the trigger is over; the census reads the handlers in call order at any time.
TEST(Callback, SortingKeysHoldAcrossRegistrationsDuringATrigger) {
  VCallback cb;
  Keyed a(5), b(1), c(5), d(3);
  std::vector<IVisCallbackHandler_cl*> order;
  for (Keyed* h : {&a, &b, &c, &d}) h->onCall = [&order, h] { order.push_back(h); };
  Keyed early(0);
  early.onCall = [&order, &early] { order.push_back(&early); };
  a.onCall = [&] {
    order.push_back(&a);
    if (cb.IsRegistered(&early)) return;
    cb.RegisterCallback(&early);
    EXPECT_EQ(cb.GetCallbackCount(), 5);
    EXPECT_EQ(cb.GetCallback(4), &early);  // waiting: last
  };
  cb.RegisterCallback(&a);
  cb.RegisterCallback(&b);
  cb.RegisterCallback(&c);
  cb.RegisterCallback(&d);
  cb.TriggerCallbacks();
  EXPECT_EQ(order, (std::vector<IVisCallbackHandler_cl*>{&b, &d, &a, &c}));
  order.clear();
  cb.TriggerCallbacks();
  EXPECT_EQ(order, (std::vector<IVisCallbackHandler_cl*>{&early, &b, &d, &a, &c}));
  EXPECT_EQ(cb.GetCallback(0), &early);
  EXPECT_EQ(cb.GetCallback(-1), nullptr);
  EXPECT_EQ(cb.GetCallback(5), nullptr);
}

// A handler that throws (a script error unwinding through the handler that ran the
// script), in a nested trigger and in the outer one: each trigger ends as it unwinds,
// so the handler registered meanwhile joins, the one that left is gone, and the
// callback, its later triggers and its destruction touch nothing of the ended walks.
TEST(Callback, AThrowingHandlerEndsTheTriggersItUnwindsThrough) {
  struct Raised {};
  for (bool nested : {false, true}) {
    auto cb = std::make_unique<VCallback>();
    Recorder first, thrower, gone, late;
    int calls = 0;
    first.onCall = [&] {
      if (nested && calls++ == 0) cb->TriggerCallbacks();  // the throw unwinds the inner trigger, then this one
    };
    thrower.onCall = [&] {
      cb->DeregisterCallback(&gone);
      cb->RegisterCallback(&late);
      throw Raised{};
    };
    cb->RegisterCallback(&first);
    cb->RegisterCallback(&thrower);
    cb->RegisterCallback(&gone);
    EXPECT_THROW(cb->TriggerCallbacks(), Raised) << nested;
    EXPECT_TRUE(gone.seen.empty()) << nested;
    EXPECT_TRUE(late.seen.empty()) << nested;
    EXPECT_EQ(cb->GetCallbackCount(), 3) << nested;
    EXPECT_EQ(cb->GetCallback(2), &late) << nested;  // placed: no trigger runs any more
    thrower.onCall = nullptr;
    first.onCall = nullptr;
    cb->TriggerCallbacks();
    EXPECT_EQ(late.seen.size(), 1u) << nested;
    EXPECT_TRUE(gone.seen.empty()) << nested;
    // A handler registered now is placed at once, as outside any trigger.
    Recorder after;
    cb->RegisterCallback(&after);
    cb->TriggerCallbacks();
    EXPECT_EQ(after.seen.size(), 1u) << nested;
    cb.reset();  // no running trigger is told the callback went
  }
}

// A handler that throws, in the outermost trigger or in a nested one that the outer
// handler catches: the trigger ends as a return would, so the handler that left is
// gone, the one that came joins, and handlers registered afterwards are called by the
// next trigger. Destroying the callback afterwards touches no trigger that has ended.
TEST(Callback, AHandlerThatThrowsLeavesTheCallbackWhole) {
  struct Case {
    const char* name;
    bool nested;
  };
  for (const Case& c : {Case{"outermost", false}, Case{"nested, caught by the outer handler", true}}) {
    auto cb = std::make_unique<VCallback>();
    Recorder outer, thrower, gone, stays, late, after;
    bool thrown = false, nesting = false;
    outer.onCall = [&] {
      if (!c.nested || thrown || nesting) return;
      nesting = true;
      EXPECT_THROW(cb->TriggerCallbacks(), std::runtime_error) << c.name;
      nesting = false;
    };
    thrower.onCall = [&] {
      if (thrown) return;
      thrown = true;
      cb->DeregisterCallback(&gone);
      cb->RegisterCallback(&late);
      throw std::runtime_error("handler failed");
    };
    for (Recorder* h : {&outer, &thrower, &gone, &stays}) cb->RegisterCallback(h);
    if (c.nested) {
      cb->TriggerCallbacks();  // the outer trigger goes on past the inner one's exception
    } else {
      EXPECT_THROW(cb->TriggerCallbacks(), std::runtime_error);
    }
    EXPECT_TRUE(thrown) << c.name;
    EXPECT_EQ(stays.seen.size(), c.nested ? 1u : 0u) << c.name;
    cb->RegisterCallback(&after);
    ASSERT_EQ(cb->GetCallbackCount(), 5) << c.name;
    const std::vector<IVisCallbackHandler_cl*> expected{&outer, &thrower, &stays, &late, &after};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cb->GetCallback(i), expected[(size_t)i]) << c.name << " " << i;

    for (Recorder* h : {&outer, &thrower, &gone, &stays, &late, &after}) h->seen.clear();
    cb->TriggerCallbacks();
    for (Recorder* h : {&outer, &thrower, &stays, &late, &after}) EXPECT_EQ(h->seen.size(), 1u) << c.name;
    EXPECT_TRUE(gone.seen.empty()) << c.name;

    // Destroyed from inside a later trigger: that trigger ends at once, nothing else is touched.
    after.onCall = [&cb] { cb.reset(); };
    cb->TriggerCallbacks();
    EXPECT_EQ(cb, nullptr) << c.name;
  }
}

// The road that once called a key on a hole: three handlers of key 0, the first leaves
// (a hole that stays, since the holes are fewer than the handlers), then a handler of a
// lower key comes and must go in front of the other two.
TEST(Callback, AHandlerOfALowerKeyComesAfterOneLeft) {
  VCallback cb;
  Keyed a(0), b(0), c(0), early(-1);
  std::vector<IVisCallbackHandler_cl*> order;
  for (Keyed* h : {&a, &b, &c, &early}) h->onCall = [&order, h] { order.push_back(h); };
  for (Keyed* h : {&a, &b, &c}) cb.RegisterCallback(h);
  cb.DeregisterCallback(&a);
  cb.RegisterCallback(&early);
  cb.TriggerCallbacks();
  EXPECT_EQ(order, (std::vector<IVisCallbackHandler_cl*>{&early, &b, &c}));
  ASSERT_EQ(cb.GetCallbackCount(), 3);
  EXPECT_EQ(cb.GetCallback(0), &early);
  EXPECT_EQ(cb.GetCallback(2), &c);
}

// A handler's key is its own code: it may register the handler itself, or destroy the
// callback it is asked by.
TEST(Callback, AKeyThatActsOnTheCallback) {
  struct Acting : Keyed {
    using Keyed::Keyed;
    int64_t GetCallbackSortingKey(VCallback* cb) override {
      if (onKey) onKey(cb);
      return m_iKey;
    }
    std::function<void(VCallback*)> onKey;
  };
  VCallback cb;
  Acting self(2), other(1);
  self.onKey = [&](VCallback* c) {
    self.onKey = nullptr;
    c->RegisterCallback(&self);  // registered from its own key: once
  };
  cb.RegisterCallback(&self);
  EXPECT_EQ(cb.GetCallbackCount(), 1);
  cb.RegisterCallback(&other);
  EXPECT_EQ(cb.GetCallback(0), &other);

  auto doomed = std::make_unique<VCallback>();
  Acting killer(0);
  killer.onKey = [&](VCallback*) { doomed.reset(); };
  doomed->RegisterCallback(&killer);  // nothing of the callback is touched after its end
  EXPECT_EQ(doomed, nullptr);
}

// A handler that leaves while its key is asked at its registration (deregistered, or
// deleted, which deregisters it) is never entered: no trigger calls it, no census counts it,
// and the registration observer hears of neither its coming nor its going. A handler asked
// its key is not registered yet.
TEST(Callback, AHandlerThatLeavesWhileItsKeyIsAskedIsNeverEntered) {
  struct Leaving : Keyed {
    Leaving(VCallback& cb, int64_t key) : Keyed(key), m_Callback(cb) {}
    ~Leaving() override { m_Callback.DeregisterCallback(this); }
    // The handler may be gone once onKey returned: nothing of it is read afterwards.
    int64_t GetCallbackSortingKey(VCallback* cb) override {
      registeredWhileAsked = cb->IsRegistered(this);
      countWhileAsked = cb->GetCallbackCount();
      const int64_t key = m_iKey;
      if (onKey && *onKey) (*onKey)();
      return key;
    }
    VCallback& m_Callback;
    const std::function<void()>* onKey = nullptr;  // lives outside the handler
    bool registeredWhileAsked = true;
    int countWhileAsked = -1;
  };
  static int s_iObserved;
  s_iObserved = 0;
  VCallback::SetRegistrationObserver([](VCallback*, IVisCallbackHandler_cl*, bool) { ++s_iObserved; });
  // The observer goes however the test ends (a host's exception at a call out).
  const VOnExit noObserver([] { VCallback::SetRegistrationObserver(nullptr); });
  for (bool inTrigger : {false, true}) {
    for (bool deleted : {false, true}) {
      SCOPED_TRACE(std::string(deleted ? "deleted" : "deregistered") + (inTrigger ? ", during a trigger" : ""));
      s_iObserved = 0;
      VCallback cb;
      Keyed before(0), after(0);
      cb.RegisterCallback(&before);
      // Held by the test until it deletes it (before the callback goes, which it leaves).
      auto leaving = std::make_unique<Leaving>(cb, 1);
      const std::function<void()> leave = [&] {
        if (deleted) leaving.reset();
        else cb.DeregisterCallback(leaving.get());
      };
      leaving->onKey = &leave;
      auto registerIt = [&] { cb.RegisterCallback(leaving.get()); };
      if (inTrigger) {
        before.onCall = [&] {
          before.onCall = nullptr;
          registerIt();
        };
        cb.TriggerCallbacks();
      } else {
        registerIt();
      }
      cb.RegisterCallback(&after);
      EXPECT_EQ(cb.GetCallbackCount(), 2);
      EXPECT_EQ(cb.GetCallback(0), &before);
      EXPECT_EQ(cb.GetCallback(1), &after);
      before.seen.clear();
      cb.TriggerCallbacks();  // calls before and after only (a gone handler would be called here)
      EXPECT_EQ(before.seen.size(), 1u);
      EXPECT_EQ(after.seen.size(), 1u);
      EXPECT_EQ(s_iObserved, 2);  // before and after, nobody else
      if (!deleted) {
        EXPECT_FALSE(cb.IsRegistered(leaving.get()));
        EXPECT_FALSE(leaving->registeredWhileAsked);
        EXPECT_EQ(leaving->countWhileAsked, 1);
        // Asked again, it stays.
        leaving->onKey = nullptr;
        cb.RegisterCallback(leaving.get());
        EXPECT_TRUE(cb.IsRegistered(leaving.get()));
        EXPECT_EQ(cb.GetCallbackCount(), 3);
        leaving.reset();
        EXPECT_EQ(cb.GetCallbackCount(), 2);
      }
    }
  }
}

// A stop's notice (TriggerCallbacksWhole) calls every handler whatever one throws, and
// passes the first exception on once all were called; a handler that destroys the callback
// ends it there, and the exception kept so far still goes on.
TEST(Callback, AWholeTriggerCallsEveryHandlerPastOneThatThrows) {
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the callback destroyed by the third handler" : "two handlers throw");
    auto cb = std::make_unique<VCallback>();
    Recorder first, second, third, fourth;
    first.onCall = [] { throw std::runtime_error("first"); };
    second.onCall = [] { throw std::logic_error("second"); };
    if (destroyed) third.onCall = [&cb] { cb.reset(); };
    for (Recorder* r : {&first, &second, &third, &fourth}) cb->RegisterCallback(r);
    std::string thrown;
    try {
      cb->TriggerCallbacksWhole();
    } catch (const std::runtime_error& e) {
      thrown = e.what();
    }
    EXPECT_EQ(thrown, "first");
    EXPECT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(third.seen.size(), 1u);
    EXPECT_EQ(fourth.seen.size(), destroyed ? 0u : 1u);
    if (!cb) continue;
    // Whole afterwards: triggered as usual.
    first.onCall = second.onCall = nullptr;
    cb->TriggerCallbacks();
    EXPECT_EQ(fourth.seen.size(), 2u);
  }
}

namespace {
// A handler that counts on its base to let go of its callbacks as it goes (it deregisters
// nothing itself); its key runs the host's action, which may end the handler.
struct KeyActing : IVisCallbackHandler_cl {
  explicit KeyActing(int* pCalls) : m_pCalls(pCalls) {}
  void OnHandleCallback(IVisCallbackDataObject_cl*) override { ++*m_pCalls; }
  // Nothing of the handler is read after the action: it may be gone.
  int64_t GetCallbackSortingKey(VCallback* cb) override {
    const std::function<void(KeyActing*, VCallback*)> act = std::exchange(onKey, nullptr);
    if (act) act(this, cb);
    return 0;
  }
  int* m_pCalls;
  std::function<void(KeyActing*, VCallback*)> onKey;
};
}  // namespace

// A handler that goes while a callback asks its key (its key deletes it, deletes it after
// registering it with a second callback, or deletes the callback too) is registered
// nowhere: no callback enters it or calls it, and the registration observer hears nothing of
// it. A handler that stays after the asking ended otherwise (its key deregistered it, threw,
// or destroyed the callback) counts only the callbacks it is on: it goes after the callback
// that asked, which its destruction does not touch, and registers again where it is asked.
TEST(Callback, AHandlerThatGoesWhileItsKeyIsAskedIsRegisteredNowhere) {
  struct Case {
    const char* name;
    bool inTrigger;     // asked while the callback is triggered
    bool handlerGoes;   // the key ends the handler
    bool callbackGoes;  // the key destroys the callback that asks
    bool throws;        // the key throws once its action is done
    bool alsoSecond;    // the key first registers the handler with a second callback
  } cases[] = {
      {"the key deletes the handler", false, true, false, false, false},
      {"the key deletes the handler during a trigger", true, true, false, false, false},
      {"the key registers the handler elsewhere and deletes it", false, true, false, false, true},
      {"the key deletes the handler and the callback", false, true, true, false, false},
      {"the key deletes the handler and throws", false, true, false, true, false},
      {"the key deregisters the handler", false, false, false, false, false},
      {"the key throws", false, false, false, true, false},
      {"the key destroys the callback", false, false, true, false, false},
      {"the key registers the handler elsewhere and throws", false, false, false, true, true},
  };
  static int s_iObserved;
  VCallback::SetRegistrationObserver([](VCallback*, IVisCallbackHandler_cl*, bool) { ++s_iObserved; });
  // The observer goes however the test ends (a host's exception at a call out).
  const VOnExit noObserver([] { VCallback::SetRegistrationObserver(nullptr); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_iObserved = 0;
    int calls = 0;
    auto asking = std::make_unique<VCallback>();
    VCallback second;
    Recorder before;
    asking->RegisterCallback(&before);
    // The test's until the key deletes it (also when the host's exception ends the test).
    auto owned = std::make_unique<KeyActing>(&calls);
    KeyActing* const handler = owned.get();
    bool handlerGone = false;
    handler->onKey = [&](KeyActing* h, VCallback* cb) {
      if (c.alsoSecond) second.RegisterCallback(h);
      if (c.callbackGoes) asking.reset();
      if (c.handlerGoes) {
        owned.reset();  // the handler itself
        handlerGone = true;
      } else if (!c.callbackGoes && !c.throws) {
        cb->DeregisterCallback(h);
      }
      if (c.throws) throw std::runtime_error("host failure");
    };
    auto registerIt = [&] {
      if (c.throws) EXPECT_THROW(asking->RegisterCallback(handler), std::runtime_error);
      else asking->RegisterCallback(handler);
    };
    if (c.inTrigger) {
      before.onCall = [&] {
        before.onCall = nullptr;
        registerIt();
      };
      asking->TriggerCallbacks();
    } else {
      registerIt();
    }
    EXPECT_EQ(handlerGone, c.handlerGoes);
    EXPECT_EQ(asking == nullptr, c.callbackGoes);
    // The second callback keeps a handler that stays, and lets go of one that went.
    EXPECT_EQ(second.GetCallbackCount(), c.alsoSecond && !c.handlerGoes ? 1 : 0);
    if (asking) {
      EXPECT_EQ(asking->GetCallbackCount(), 1);
      EXPECT_EQ(asking->GetCallback(0), &before);
      asking->TriggerCallbacks();
      second.TriggerCallbacks();
    }
    EXPECT_EQ(calls, c.alsoSecond && !c.handlerGoes ? 1 : 0);
    // Heard: "before", and on the second callback the handler's registration (and its
    // deregistration as it went); nothing of it on the callback that asked.
    EXPECT_EQ(s_iObserved, 1 + (c.alsoSecond ? (c.handlerGoes ? 2 : 1) : 0));
    if (handlerGone) continue;
    // The handler stayed: it goes after the callback that asked it, touching nothing of it.
    asking.reset();
    if (c.alsoSecond) second.DeregisterCallback(handler);
    VCallback again;
    again.RegisterCallback(handler);
    EXPECT_TRUE(again.IsRegistered(handler));
    owned.reset();
    EXPECT_EQ(again.GetCallbackCount(), 0);
  }
}

namespace {
// Random registrations (with keys), deregistrations and triggers against a model of the
// rule: the handlers are called by key, then by the order in which they registered; a
// trigger calls those registered when it started and still registered at their turn;
// those that register during a trigger join when the outermost trigger ends.
class CallbackModel {
 public:
  static constexpr int HANDLERS = 10;

  explicit CallbackModel(uint32_t seed, bool bActInTriggers) : m_Random(seed), m_bActInTriggers(bActInTriggers) {
    for (int i = 0; i < HANDLERS; ++i) m_Handlers.push_back(std::make_unique<Handler>(this, i));
  }

  void Run(int steps) {
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      const unsigned roll = Next(10);
      if (roll < 4) {
        Register(Next(HANDLERS), (int64_t)Next(5) - 2);
      } else if (roll < 7) {
        Deregister(Next(HANDLERS));
      } else if (m_bActInTriggers) {
        Trigger();
      }
      // Now and then: reading the list in call order clears its holes, which would hide
      // what a registration behind them does.
      if (Next(5) == 0) CheckCensus();
    }
    Trigger();
    CheckCensus();
  }

 private:
  struct Registration {
    int handler;
    int64_t key;
    uint64_t serial;  // registration order
    bool placed;      // false while it waits for the outermost trigger to end
  };
  struct Handler : IVisCallbackHandler_cl {
    Handler(CallbackModel* model, int id) : m_pModel(model), m_iId(id) {}
    void OnHandleCallback(IVisCallbackDataObject_cl*) override { m_pModel->Called(m_iId); }
    int64_t GetCallbackSortingKey(VCallback*) override { return m_iKey; }
    CallbackModel* m_pModel;
    int m_iId;
    int64_t m_iKey = 0;
  };
  // A running trigger: the registrations it calls, in order, and how far it got.
  struct Walk {
    std::vector<Registration> order;
    size_t next = 0;
  };

  unsigned Next(unsigned n) { return (unsigned)(m_Random() % n); }

  const Registration* Find(int handler) const {
    for (const Registration& r : m_Registered)
      if (r.handler == handler) return &r;
    return nullptr;
  }
  std::vector<Registration> Ordered(bool bPlacedOnly) const {
    std::vector<Registration> out;
    for (const Registration& r : m_Registered)
      if (r.placed || !bPlacedOnly) out.push_back(r);
    std::sort(out.begin(), out.end(), [](const Registration& a, const Registration& b) { return a.key != b.key ? a.key < b.key : a.serial < b.serial; });
    return out;
  }
  // Is the registration still the one the walk took?
  bool Current(const Registration& r) const {
    const Registration* now = Find(r.handler);
    return now && now->serial == r.serial;
  }

  void Register(int handler, int64_t key) {
    if (Find(handler)) {
      m_Callback.RegisterCallback(m_Handlers[(size_t)handler].get());  // once only: nothing changes
      return;
    }
    m_Handlers[(size_t)handler]->m_iKey = key;
    m_Registered.push_back({handler, key, m_iSerial++, m_Walks.empty()});
    m_Callback.RegisterCallback(m_Handlers[(size_t)handler].get());
  }
  void Deregister(int handler) {
    std::erase_if(m_Registered, [handler](const Registration& r) { return r.handler == handler; });
    m_Callback.DeregisterCallback(m_Handlers[(size_t)handler].get());
  }
  void Trigger() {
    m_Walks.push_back({Ordered(true), 0});
    m_Callback.TriggerCallbacks();
    Walk& walk = m_Walks.back();
    for (size_t i = walk.next; i < walk.order.size(); ++i)
      EXPECT_FALSE(Current(walk.order[i])) << "handler " << walk.order[i].handler << " was not called";
    m_Walks.pop_back();
    if (m_Walks.empty())
      for (Registration& r : m_Registered) r.placed = true;
  }
  void Called(int handler) {
    ASSERT_FALSE(m_Walks.empty()) << "handler " << handler << " called outside a trigger";
    Walk& walk = m_Walks.back();
    while (walk.next < walk.order.size() && !Current(walk.order[walk.next])) ++walk.next;
    ASSERT_LT(walk.next, walk.order.size()) << "handler " << handler << " called after the last";
    EXPECT_EQ(handler, walk.order[walk.next].handler);
    ++walk.next;
    // The handler acts on the callback at its turn: registrations, deregistrations
    // (itself and others) and, not too deep, a trigger of its own.
    const unsigned acts = Next(3);
    for (unsigned i = 0; i < acts; ++i) {
      const unsigned roll = Next(10);
      if (roll < 4) Register(Next(HANDLERS), (int64_t)Next(5) - 2);
      else if (roll < 8) Deregister(Next(HANDLERS));
      else if (m_Walks.size() < 3) Trigger();
    }
  }
  // What the callback lists, in call order: the placed ones, then those waiting.
  void CheckCensus() {
    std::vector<Registration> expected = Ordered(true);
    for (const Registration& r : m_Registered)
      if (!r.placed) expected.push_back(r);
    ASSERT_EQ(m_Callback.GetCallbackCount(), (int)expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(m_Callback.GetCallback((int)i), m_Handlers[(size_t)expected[i].handler].get()) << "at " << i;
      EXPECT_TRUE(m_Callback.IsRegistered(m_Handlers[(size_t)expected[i].handler].get()));
    }
  }

  std::mt19937 m_Random;
  bool m_bActInTriggers;
  VCallback m_Callback;
  std::vector<std::unique_ptr<Handler>> m_Handlers;
  std::vector<Registration> m_Registered;  // in registration order
  std::vector<Walk> m_Walks;
  uint64_t m_iSerial = 0;
};
}  // namespace

TEST(Callback, CallOrderFollowsKeysThenRegistrationOverRandomSequences) {
  for (bool actInTriggers : {false, true}) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << (actInTriggers ? ", triggers between the steps" : ", no triggers between the steps"));
      CallbackModel model(seed, actInTriggers);
      model.Run(60);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

namespace {
// An object that registers with callbacks one after the other as it is made; the host's key
// throws at the callback named (the registration's call out).
struct SetUpHandler : IVisCallbackHandler_cl {
  VCallback* m_pThrowAt;
  SetUpHandler(std::vector<VCallback*> callbacks, VCallback* throwAt) : m_pThrowAt(throwAt) {
    for (VCallback* cb : callbacks) cb->RegisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {}
  int64_t GetCallbackSortingKey(VCallback* cb) override {
    if (cb == m_pThrowAt) throw std::runtime_error("host failure");
    return 0;
  }
};
}  // namespace

// An object that goes is registered nowhere, whatever its own code deregistered: its set-up
// interrupted by a throw at its third registration (by the host's key), or the object
// destroyed without deregistering, also while a trigger runs (the callback waiting to place
// it). A callback that goes first leaves nothing for its handlers' destruction to touch.
TEST(Callback, AHandlerThatGoesLeavesNoCallbackHoldingIt) {
  struct Case {
    const char* name;
    int throwAt;             // the registration that throws (-1: none)
    bool duringTrigger;      // the object is made and destroyed inside a trigger of another
    bool callbackGoesFirst;  // the first callback is destroyed before the object
  } cases[] = {{"set-up interrupted", 2, false, false},
               {"set-up interrupted inside a trigger", 2, true, false},
               {"destroyed without deregistering", -1, false, false},
               {"destroyed inside a trigger", -1, true, false},
               {"its callback destroyed first", -1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = std::make_unique<VCallback>();
    VCallback second, third;
    std::vector<VCallback*> callbacks{first.get(), &second, &third};
    VCallback* throwAt = c.throwAt < 0 ? nullptr : callbacks[(size_t)c.throwAt];
    auto act = [&] {
      if (throwAt) {
        EXPECT_THROW((SetUpHandler{callbacks, throwAt}), std::runtime_error);
        return;
      }
      auto h = std::make_unique<SetUpHandler>(callbacks, nullptr);
      EXPECT_EQ(second.GetCallbackCount(), 1);
      if (c.callbackGoesFirst) first.reset();
      h.reset();
    };
    Recorder r;
    r.onCall = act;
    if (c.duringTrigger) {
      // Made and destroyed while the first callback is triggered: there it waits to be placed.
      first->RegisterCallback(&r);
      first->TriggerCallbacks();
      EXPECT_EQ(r.seen.size(), 1u);
      first->DeregisterCallback(&r);
    } else {
      act();
    }
    for (VCallback* cb : {first.get(), &second, &third}) {
      if (!cb) continue;
      EXPECT_EQ(cb->GetCallbackCount(), 0);
      EXPECT_EQ(cb->GetCallback(0), nullptr);
    }
  }
}
