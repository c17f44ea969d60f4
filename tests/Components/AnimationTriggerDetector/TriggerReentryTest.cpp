// The dispatch of an animation change (hub member 0) to the characters' trigger
// components, and the component's own turn of it, survive code that takes components
// off, changes their action data or changes the host's handlers meanwhile; nothing
// freed is touched (the sanitizer build checks it) and no record points into action
// data that went.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Base/VisVariableList_cl.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/TriggerTestSupport.h"

namespace {
// A host's character class whose own code runs where the component asks it to freeze or
// to clear its queue.
class HostMover : public TriggerMover {
 public:
  std::function<void()> m_OnFreeze, m_OnClearQueue;
  void SetFreeze(int freeze) override {
    TriggerMover::SetFreeze(freeze);
    if (m_OnFreeze) m_OnFreeze();
  }
  void DeleteActionBuffer() override {
    TriggerMover::DeleteActionBuffer();
    if (m_OnClearQueue) m_OnClearQueue();
  }
  V_DECLARE_DYNCREATE(HostMover)
};

// Runs an action on every animation change, before the components hear it.
struct HostHandler : IVisCallbackHandler_cl {
  explicit HostHandler(std::function<void(IVisCallbackDataObject_cl*)> action) : m_Action(std::move(action)) {
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(this);
  }
  ~HostHandler() override { QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this); }
  int64_t GetCallbackSortingKey(VCallback*) override { return -1; }  // before the components
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { m_Action(d); }
  std::function<void(IVisCallbackDataObject_cl*)> m_Action;
};

std::string Animation(const char* name, const std::string& triggers, int mode = 0) {
  return std::string("<animation name=\"") + name + "\" mode=\"" + std::to_string(mode) + "\">" + triggers + "</animation>";
}

class TriggerReentry : public TriggerFixture {
 protected:
  HostMover* Host(const char* base, uint32_t id = 7) {
    auto* m = static_cast<HostMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(HostMover), hkvVec3()));
    char name[] = "Hero";
    m->InitialObjectInfo(id, 1001, name);
    m->AddComponent(IVObjectComponentPtr(new AnimationTriggerDetectorComponent(base)));
    return m;
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(HostMover, TriggerMover, &Vision::GetEngineModule())

// The character's own code takes the component off, or gives it another trigger file,
// in the middle of its turn: the turn ends there and the queue holds nothing of data
// that went.
TEST_F(TriggerReentry, TheCharactersOwnCodeChangesTheComponentDuringItsTurn) {
  WriteActionData("Chars/Hero", Animation("Clear", "<trigger kind=\"0\" start=\"0.2\"/><trigger kind=\"7\" start=\"0.3\"/>", 2));
  WriteActionData("Chars/Other", Animation("Clear", "<trigger kind=\"0\"/>"));
  struct Case {
    const char* name;
    bool atFreeze;
    bool takeOff;
  };
  for (const Case& k : {Case{"off at the freeze", true, true}, Case{"other file at the freeze", true, false},
                        Case{"off at the queue", false, true}, Case{"other file at the queue", false, false}}) {
    SCOPED_TRACE(k.name);
    HostMover* m = Host("Chars\\Hero");
    AnimationTriggerDetectorComponent* c = Triggers(m);
    ASSERT_NE(c, nullptr);
    std::function<void()> act = [&] {
      if (k.takeOff) m->RemoveComponent(Triggers(m));
      else if (Triggers(m)) VisVariableList_cl::SetObjectVariable(Triggers(m), "TriggerFile", "Chars\\Other.adf");
    };
    (k.atFreeze ? m->m_OnFreeze : m->m_OnClearQueue) = [&] {
      auto once = std::move(act);
      act = nullptr;
      if (once) once();
    };
    m->ChangeActionTrigger("Clear", nullptr);
    EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);  // no record of the data that went
    if (k.takeOff) { EXPECT_EQ(Triggers(m), nullptr); }
    m->m_OnFreeze = m->m_OnClearQueue = nullptr;
    m->Remove();
    Frames(1);
  }
}

// A host handler on member 0, called before the components, takes components off (its
// own character's and another's, which frees them): the dispatch calls neither and goes
// on with the rest.
TEST_F(TriggerReentry, AHostHandlerTakesComponentsOffDuringTheDispatch) {
  WriteActionData("Chars/Hero", Animation("Keep", "<trigger kind=\"0\" start=\"0.5\"/>"));
  std::vector<TriggerMover*> movers;
  for (uint32_t id = 1; id <= 4; ++id) movers.push_back(Character("Chars\\Hero", hkvVec3(), id));
  HostHandler host([&](IVisCallbackDataObject_cl*) {
    for (int i : {0, 2})
      if (AnimationTriggerDetectorComponent* c = Triggers(movers[(size_t)i])) movers[(size_t)i]->RemoveComponent(c);
  });
  // Each character hears only its own change; the ones whose components went queue nothing.
  for (TriggerMover* m : movers) m->ChangeActionTrigger("Keep", nullptr);
  EXPECT_EQ(movers[0]->GetActionBuffer().GetCount(), 0);
  EXPECT_EQ(movers[1]->GetActionBuffer().GetCount(), 1);
  EXPECT_EQ(movers[2]->GetActionBuffer().GetCount(), 0);
  EXPECT_EQ(movers[3]->GetActionBuffer().GetCount(), 1);
  EXPECT_EQ(AnimationTriggerDetectorComponentManager::GlobalManager().GetCount(), 2);
}

// The manager's walks at scene load and unload and every frame, with a component added
// and one taken off by code that runs meanwhile (the frame's walk reaches the scope
// visualiser only; the load reaches the action data manager).
TEST_F(TriggerReentry, TheManagersWalksSurviveComponentsComingAndGoing) {
  WriteActionData("Chars/Hero", Animation("Keep", "<trigger kind=\"0\" start=\"0.5\"/>"));
  VTestHandle<TriggerMover> a = Character("Chars\\Hero", hkvVec3(), 1);
  VTestHandle<TriggerMover> b = Character("Chars\\Hero", hkvVec3(), 2);
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(a);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  bool once = true;
  HostHandler host([&](IVisCallbackDataObject_cl*) {
    if (!once) return;
    once = false;
    if (AnimationTriggerDetectorComponent* c = b ? Triggers(b) : nullptr) b->RemoveComponent(c);
    Character("Chars\\Hero", hkvVec3(), 3);
  });
  a->ChangeActionTrigger("Keep", nullptr);
  Frames(2);
  QV_SKIP_IF_TAKEN(a, c);
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  VisSceneLoadedDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished, "x");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&loaded);
  QV_SKIP_IF_TAKEN(a, c);
  EXPECT_EQ(AnimationTriggerDetectorComponentManager::GlobalManager().GetCount(), 2);
  EXPECT_NE(c->GetActionDataResource(), nullptr);
}

// A host handler on member 0, called before the components, changes the character's
// animation again from inside the notice: the newer change stands. The character's
// current action data and trigger name are the newer animation's, its queue holds the
// newer animation's records only (the components hear the interrupted change after the
// newer one and leave it be), and the interrupted change answers false.
TEST_F(TriggerReentry, AChangeMadeFromInsideTheNoticeTakesOver) {
  WriteActionData("Chars/Hero", Animation("First", "<trigger kind=\"0\" start=\"0.1\"/><trigger kind=\"0\" start=\"0.2\"/>") +
                                    Animation("Second", "<trigger kind=\"0\" start=\"0.5\"/>"));
  HostMover* m = Host("Chars\\Hero");
  std::vector<std::string> heard;
  std::vector<bool> supersededWhenHeard;
  HostHandler host([&](IVisCallbackDataObject_cl* d) {
    auto* change = static_cast<VSequenceChangeDataObject_cl*>(d);
    heard.push_back(change->m_szAnimationName);
    if (heard.size() == 1) m->ChangeActionTrigger("Second", nullptr);
    supersededWhenHeard.push_back(m->IsSequenceChangeSuperseded(d));
  });
  EXPECT_FALSE(m->ChangeActionTrigger("First", nullptr));
  EXPECT_EQ(heard, (std::vector<std::string>{"First", "Second"}));
  // The nested notice was current while heard; the first one was over once the nested change ran.
  EXPECT_EQ(supersededWhenHeard, (std::vector<bool>{false, true}));
  EXPECT_STREQ(m->GetCurActionTriggerName().AsChar(), "Second");
  ASSERT_NE(m->GetCurMotionEvent(), nullptr);
  EXPECT_EQ(m->GetCurMotionEvent(), m->GetActionDesc("Second"));
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 1);
  const float time = m->GetActionBuffer().GetAt(0)->m_fTime;  // a copy: the record is packed
  EXPECT_FLOAT_EQ(time, 0.5f);
  // Outside any notice nothing is superseded.
  EXPECT_TRUE(m->ChangeActionTrigger("First", nullptr));
  EXPECT_STREQ(m->GetCurActionTriggerName().AsChar(), "First");
}
