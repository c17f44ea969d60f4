// A control sends each event to the listeners listening when the event goes out and
// still listening at their turn, while what they do meanwhile (leave, join, destroy
// one another, change the control's sequence or destroy the control) changes the
// list; the sanitizer build checks that nothing freed is touched.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisAnimEventList_cl.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

namespace {
// Writes "name:id" for every event it hears, then runs its action (once).
struct Listener : IVisAnimEventListener_cl {
  Listener(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
  void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl& e) override {
    log->push_back(name + ":" + std::to_string(e.iEventID));
    if (auto once = std::move(action)) {
      action = nullptr;
      once();
    }
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> action;
};

VSmartPtr<VisSkeleton_cl> OneBone() {
  VSmartPtr<VisSkeleton_cl> s = new VisSkeleton_cl();
  s->AddBone("A", -1, {0, 0, 0}, {});
  return s;
}

// One second with event 1 at 0.25 and event 2 at 0.5: a step of 0.75 sends both.
VSmartPtr<VisSkeletalAnimSequence_cl> TwoEvents(int first = 1, int second = 2) {
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = new VisSkeletalAnimSequence_cl();
  seq->SetLength(1.0f);
  seq->AddEvent(0.25f, first);
  seq->AddEvent(0.5f, second);
  return seq;
}

// A playing control with the listeners a, b, c and d in that order, and e not listening.
struct Scene {
  std::vector<std::string> log;
  VSmartPtr<VisSkeleton_cl> skeleton = OneBone();
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = TwoEvents();
  VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(skeleton, 0);
  std::vector<Listener*> listeners;  // a..e, owned here unless a case destroys one
  Scene() {
    control->SetAnimSequence(seq);
    control->Play();
    for (const char* n : {"a", "b", "c", "d", "e"}) listeners.push_back(new Listener(n, &log));
    for (int i = 0; i < 4; ++i) control->AddEventListener(listeners[(size_t)i]);
  }
  ~Scene() {
    control = nullptr;
    for (Listener* l : listeners) delete l;
  }
  Listener* operator[](char n) { return listeners[(size_t)(n - 'a')]; }
  // Destroys a listener from inside a call (it is no longer owned here).
  void Destroy(char n) {
    delete listeners[(size_t)(n - 'a')];
    listeners[(size_t)(n - 'a')] = nullptr;
  }
};
}  // namespace

// Each row: which listener acts when it hears the first event, what it does, and what
// the listeners hear of the two events of the step.
TEST(AnimationListenerReentry, EachEventGoesToTheListenersStillListeningAtTheirTurn) {
  struct Case {
    const char* name;
    char actor;
    std::function<void(Scene&)> action;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"nothing", 'a', [](Scene&) {}, {"a:1", "b:1", "c:1", "d:1", "a:2", "b:2", "c:2", "d:2"}},
      {"removes itself", 'a', [](Scene& s) { s.control->RemoveEventListener(s['a']); },
       {"a:1", "b:1", "c:1", "d:1", "b:2", "c:2", "d:2"}},
      {"stops listening", 'b', [](Scene& s) { s['b']->StopListeningToAnimations(); },
       {"a:1", "b:1", "c:1", "d:1", "a:2", "c:2", "d:2"}},
      {"removes a later one", 'a', [](Scene& s) { s.control->RemoveEventListener(s['c']); },
       {"a:1", "b:1", "d:1", "a:2", "b:2", "d:2"}},
      {"removes an earlier one", 'c', [](Scene& s) { s.control->RemoveEventListener(s['a']); },
       {"a:1", "b:1", "c:1", "d:1", "b:2", "c:2", "d:2"}},
      {"adds one: it hears the next event", 'a', [](Scene& s) { s.control->AddEventListener(s['e']); },
       {"a:1", "b:1", "c:1", "d:1", "a:2", "b:2", "c:2", "d:2", "e:2"}},
      {"removes a later one and adds it back: it hears the next event", 'a',
       [](Scene& s) {
         s.control->RemoveEventListener(s['c']);
         s.control->AddEventListener(s['c']);
       },
       {"a:1", "b:1", "d:1", "a:2", "b:2", "d:2", "c:2"}},
      {"destroys a later one", 'a', [](Scene& s) { s.Destroy('c'); }, {"a:1", "b:1", "d:1", "a:2", "b:2", "d:2"}},
      {"destroys itself", 'b', [](Scene& s) { s.Destroy('b'); }, {"a:1", "b:1", "c:1", "d:1", "a:2", "c:2", "d:2"}},
      {"removes every listener", 'b', [](Scene& s) { s.control->RemoveAllEventListeners(); }, {"a:1", "b:1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Scene s;
    s[k.actor]->action = [&] { k.action(s); };
    s.control->UpdateAnimState(0.75f, 0);
    EXPECT_EQ(s.log, k.heard);
    // The control and its listeners agree on who listens.
    for (Listener* l : s.listeners)
      if (l) { EXPECT_EQ(s.control->HasEventListener(l), l->GetListenedControlCount() == 1) << l->name; }
  }
}

// A listener lets go of the control's last reference: the control is destroyed in the
// middle of its sending. Nobody else hears that event or the next one due in the same
// step, and the listeners no longer know the control.
TEST(AnimationListenerReentry, AListenerMayDestroyTheControl) {
  for (char actor : {'a', 'c', 'd'}) {
    SCOPED_TRACE(std::string(1, actor));
    Scene s;
    VisSkeletalAnimControl_cl* control = s.control;
    s[actor]->action = [&] { s.control = nullptr; };
    control->UpdateAnimState(0.75f, 0);
    std::vector<std::string> heard;
    for (char n = 'a'; n <= actor; ++n) heard.push_back(std::string(1, n) + ":1");
    EXPECT_EQ(s.log, heard);
    for (Listener* l : s.listeners) EXPECT_EQ(l->GetListenedControlCount(), 0) << l->name;
  }
}

// The events due in a step are those of the list when the step began: a listener that
// changes the control's sequence or its own events meanwhile changes the next steps.
TEST(AnimationListenerReentry, TheDueEventsAreThoseOfTheListWhenTheStepBegan) {
  Scene s;
  VSmartPtr<VisSkeletalAnimSequence_cl> other = TwoEvents(7, 8);
  s['a']->action = [&] {
    s.control->SetAnimSequence(other);
    EXPECT_TRUE(s.control->GetEventList()->AddEvent(0.1f, 9));
  };
  s.control->UpdateAnimState(0.75f, 0);
  EXPECT_EQ(s.log, (std::vector<std::string>{"a:1", "b:1", "c:1", "d:1", "a:2", "b:2", "c:2", "d:2"}));
  // The control's list is the new sequence's with the event added; the sequence keeps its own.
  ASSERT_EQ(s.control->GetEventList()->GetEventCount(), 3);
  EXPECT_EQ(s.control->GetEventList()->GetEvent(0).iEventID, 9);
  EXPECT_EQ(other->GetEventList().GetEventCount(), 2);
  EXPECT_EQ(s.seq->GetEventList().GetEventCount(), 2);
}

// An event time that is not a number has no place in the time order: refused.
TEST(AnimationListenerReentry, EventTimesThatAreNotFiniteAreRefused) {
  VisAnimEventList_cl list;
  EXPECT_FALSE(list.AddEvent(std::numeric_limits<float>::quiet_NaN(), 3));
  EXPECT_FALSE(list.AddEvent(std::numeric_limits<float>::infinity(), 3));
  EXPECT_TRUE(list.AddEvent(0.5f, 3));
  EXPECT_EQ(list.GetEventCount(), 1);
  EXPECT_EQ(list.FirstAfter(0.5f), 1);
  EXPECT_EQ(list.FirstAtOrAfter(0.5f), 0);
}
