// The sweeps' ear on calls out (Base/VDispatch.h, VCallOutSweep; the sanitizer tree only):
// a call out is heard where its callee would run, once the walk or guard it protects is in
// place, so what the hook does there is what a callee can do; a hook that throws leaves the
// mark as it found it; the objects whose operations are in progress are recorded with their
// class and life; a mark whose callee must not throw says so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VDispatch.h"
#include "Base/VReentrantList.h"
#include "Base/VRefCounter.h"
#include "Support/ActAtCallOut.h"

#ifdef QV_CALL_OUT_SWEEP
namespace {
struct Item {
  int calls = 0;
};

struct Recorder : IVisCallbackHandler_cl {
  bool* called = nullptr;
  void OnHandleCallback(IVisCallbackDataObject_cl*) override { *called = true; }
};

struct Counted : VRefCounter {};

struct HostThrow : std::runtime_error {
  HostThrow() : std::runtime_error("the host's exception") {}
};

// Records, for each call out heard, whether a throw is allowed there.
struct Listen {
  explicit Listen(std::vector<bool>* out) {
    s_pOut = out;
    s_Previous = VCallOutSweep::GetHook();
    VCallOutSweep::SetHook([](const VCallOutPlace& place) {
      if (s_Previous) s_Previous(place);
      s_pOut->push_back(place.m_bThrowAllowed);
    });
  }
  ~Listen() { VCallOutSweep::SetHook(s_Previous); }
  Listen(const Listen&) = delete;
  Listen& operator=(const Listen&) = delete;
  static inline std::vector<bool>* s_pOut = nullptr;
  static inline VCallOutSweep::Hook s_Previous = nullptr;
};

int InProgressCount() {
  int n = 0;
  for (const VCallOutSweep::Progress* p = VCallOutSweep::GetInProgress(); p; p = p->m_pOuter) ++n;
  return n;
}
}  // namespace
#endif

// A host that destroys what a walk goes over at the walk's call out (a callee of the walk
// may): the walk is known to its list or callback by then, so it ends there and touches
// nothing more (before, the hook heard the mark before the walk was known, and the walk
// then wrote into the object freed under it).
TEST(CallOutSweep, AnObjectDestroyedAtItsWalksCallOutEndsTheWalk) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  struct Case {
    const char* name;
    std::function<void(bool& called)> run;
  };
  const Case cases[] = {
      {"a list's walk",
       [](bool& called) {
         auto list = std::make_unique<VReentrantList<Item>>();
         Item a;
         list->Add(&a);
         VReentrantList<Item>* raw = list.get();
         ActAtFirstCallOut host([&](const VCallOutPlace&) { list.reset(); });
         EXPECT_FALSE(raw->ForEach([&](Item*) { called = true; }));
         EXPECT_TRUE(host.Acted());
       }},
      {"a callback's trigger",
       [](bool& called) {
         auto callback = std::make_unique<VCallback>();
         Recorder r;
         r.called = &called;
         callback->RegisterCallback(&r);
         VCallback* raw = callback.get();
         ActAtFirstCallOut host([&](const VCallOutPlace&) { callback.reset(); });
         IVisCallbackDataObject_cl data;
         raw->TriggerCallbacks(&data);
         EXPECT_TRUE(host.Acted());
       }},
      {"a handler's key",
       [](bool& called) {
         auto callback = std::make_unique<VCallback>();
         Recorder r;
         r.called = &called;
         VCallback* raw = callback.get();
         {
           ActAtFirstCallOut host([&](const VCallOutPlace&) { callback.reset(); });
           raw->RegisterCallback(&r);
           EXPECT_TRUE(host.Acted());
         }
         EXPECT_EQ(callback, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    c.run(called);
    EXPECT_FALSE(called);
    EXPECT_FALSE(VDispatch::IsDispatching());
  }
#endif
}

// A walk over a list with nothing listed calls nobody: the sweeps hear nothing there.
TEST(CallOutSweep, AWalkThatCallsNobodyIsNotHeard) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VReentrantList<Item> list;
  VCallback callback;
  ActAtFirstCallOut host([](const VCallOutPlace&) {});
  EXPECT_TRUE(list.ForEach([](Item*) {}));
  callback.TriggerCallbacks(nullptr);
  EXPECT_FALSE(host.Acted());
#endif
}

// A hook that throws where a callee would (the sweeps' action `throw`): the mark is taken
// back, the operation's hold let go of and its record of the object gone; the exception goes
// on (before, a mark whose hook threw as it was made stayed counted, and every later level
// change waited for a safe point that never came).
TEST(CallOutSweep, AHookThatThrowsLeavesTheMarkAsItFoundIt) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VSmartPtr<Counted> object = new Counted();
  struct Case {
    const char* name;
    std::function<void()> mark;
  };
  const Case cases[] = {
      {"a call out's mark", [] { VDispatchScope call; }},
      {"a mark whose callee must not throw", [] { VDispatchScope call(VDispatchScope::NoThrow{}); }},
      {"a mark heard later", [] {
         VDispatchScope call(VDispatchScope::HeardLater{});
         call.Hear();
       }},
      {"an operation's scope", [&] { VCallOutScope<Counted> operation(object.GetPtr()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActAtFirstCallOut host([](const VCallOutPlace&) { throw HostThrow(); });
    EXPECT_THROW(c.mark(), HostThrow);
    EXPECT_TRUE(host.Acted());
    EXPECT_EQ(VDispatch::GetDepth(), 0u);
    EXPECT_TRUE(VCallOutSweep::IsThrowAllowed());
    EXPECT_EQ(InProgressCount(), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
  }
#endif
}

// The objects whose operations are in progress, innermost first, each with the class its
// operation was opened on, whether it is held and whether it is still alive.
TEST(CallOutSweep, TheObjectsInProgressAreRecordedWhileTheirOperationsRun) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VSmartPtr<Counted> outer = new Counted();
  Counted unheld;  // nobody holds it: its maker's
  bool guardSaysAlive = true;
  {
    VCallOutScope<Counted> first(outer.GetPtr());
    VCallOutScope<Counted> second(&unheld);
    const VCallOutSweep::InProgress<Counted> guarded(&unheld, [](const void* g) { return *static_cast<const bool*>(g); }, &guardSaysAlive);
    const VCallOutSweep::Progress* p = VCallOutSweep::GetInProgress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pObject, &unheld);
    EXPECT_TRUE(p->IsAlive());
    guardSaysAlive = false;
    EXPECT_FALSE(p->IsAlive());
    p = p->m_pOuter;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pObject, &unheld);
    EXPECT_FALSE(p->m_bHeld);
    EXPECT_TRUE(*p->m_pClass == typeid(Counted));
    p = p->m_pOuter;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pObject, outer.GetPtr());
    EXPECT_TRUE(p->m_bHeld);
    EXPECT_TRUE(p->IsAlive());
    EXPECT_EQ(p->m_pOuter, nullptr);
  }
  EXPECT_EQ(InProgressCount(), 0);
  // An object whose last reference goes while it is recorded is no longer alive.
  {
    Counted* going = new Counted();
    going->AddRef();
    const VCallOutSweep::InProgress<Counted> record(going, false);
    going->Release();
    EXPECT_FALSE(VCallOutSweep::GetInProgress()->IsAlive());
  }
#endif
}

// An operation's own entry is heard (its first call out) while it has called nothing yet: its
// record says so there, so that the action `callers` leaves it alone and may act on the
// operations around it; afterwards it is an operation like any other.
TEST(CallOutSweep, AnOperationsEntryIsHeardAsOpening) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VSmartPtr<Counted> outer = new Counted(), inner = new Counted();
  VCallOutScope<Counted> first(outer.GetPtr());
  std::vector<std::pair<bool, bool>> heard;  // the innermost's opening, the outer one's
  {
    ActAtFirstCallOut host([&](const VCallOutPlace&) {
      const VCallOutSweep::Progress* p = VCallOutSweep::GetInProgress();
      heard.emplace_back(p->m_bOpening, p->m_pOuter->m_bOpening);
    });
    VCallOutScope<Counted> second(inner.GetPtr());
    EXPECT_TRUE(host.Acted());
    EXPECT_FALSE(VCallOutSweep::GetInProgress()->m_bOpening);
  }
  EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}}));
#endif
}

// Under a mark whose callee a C library called (a script's, under Lua), no callee may throw:
// the marks under it, and a stretch without a mark, tell the hook so.
TEST(CallOutSweep, AMarkWhoseCalleeMustNotThrowTellsTheMarksUnderIt) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  std::vector<bool> allowed;
  {
    Listen listen(&allowed);
    { VDispatchScope plain; }
    {
      VDispatchScope script(VDispatchScope::NoThrow{});
      VDispatchScope under;
    }
    {
      const VCallOutSweep::NoThrowStretch stretch;
      VDispatchScope under;
    }
    VDispatchScope after;
  }
  EXPECT_EQ(allowed, (std::vector<bool>{true, false, false, false, true}));
  EXPECT_TRUE(VCallOutSweep::IsThrowAllowed());
#endif
}
