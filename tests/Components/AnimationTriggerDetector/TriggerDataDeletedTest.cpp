// A host may let go of every resource (each manager's DeleteAllResources) between frames,
// say at a level change while the character lives on, or from any call out. The trigger
// component still holds its action data then: the data leaves its manager but lives on
// whole, so the judgements, the character's current motion event and the triggers of its
// queued records still point into living data, and the frames and the component's and the
// character's operations afterwards touch nothing freed (the sanitizer build checks it).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Base/VisVariableList_cl.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VAnimationInfo.h"
#include "Support/TriggerTestSupport.h"

namespace {
// A character whose freeze override (asked by every animation change) is a call out where
// the host may let go of every resource, once, when armed.
class DeletingTriggerMover : public TriggerMover {
 public:
  bool m_bDeleteAtFreeze = false;
  void SetFreeze(int freeze) override {
    if (m_bDeleteAtFreeze) {
      m_bDeleteAtFreeze = false;
      DeleteAllResourcesEverywhere();
    }
    TriggerMover::SetFreeze(freeze);
  }
  V_DECLARE_DYNCREATE(DeletingTriggerMover)
};

// What the host sees of the component, the character's motion event and its queue; each
// trigger is read through its pointer.
std::string StateOf(CMover* m) {
  auto* c = m->GetComponentOfType<AnimationTriggerDetectorComponent>();
  if (!c) return "no component";
  VActionData* d = c->GetActionDataResource();
  std::string s = std::string("data ") + (d ? d->GetFilename() : "-");
  if (d) s += std::string(d->IsLoaded() ? " loaded" : " unloaded") + " of " + std::to_string(d->GetAnimationCount());
  s += " / judgements " + std::to_string(c->GetAttackEventCount());
  if (const VAnimationInfo* info = m->GetCurMotionEvent()) s += " / motion " + std::string(info->m_sAnimationName.AsChar());
  for (const tagACTION_BUFFER& r : QueuedRecords(m)) {
    s += " / " + std::to_string((int)r.m_byKind);
    if (r.m_pTrigger) s += std::string(":") + r.m_pTrigger->m_sName.AsChar();
  }
  return s;
}

using TriggerDataDeleted = TriggerFixture;
}  // namespace

V_IMPLEMENT_DYNCREATE(DeletingTriggerMover, TriggerMover, &Vision::GetEngineModule())

TEST_F(TriggerDataDeleted, TheComponentsDataLivesOnWholeAndFramesAndChangesGoOn) {
  WriteActionData("Chars/Hero", "<animation name=\"A\" mode=\"1\"><trigger kind=\"3\" name=\"Cut\" start=\"0.1\"/>"
                                "<trigger kind=\"3\" name=\"Thrust\" start=\"0.3\"/><trigger kind=\"0\" name=\"Step\" start=\"0.2\"/></animation>"
                                "<animation name=\"B\" mode=\"1\"><trigger kind=\"3\" name=\"Kick\" start=\"0.1\"/></animation>");
  // Without the deletion first: what the host sees then is what it sees with it.
  enum When { NEVER, BETWEEN_FRAMES, AT_CALL_OUT };
  struct Case {
    const char* name;
    When when;
  } cases[] = {{"no deletion", NEVER}, {"between frames", BETWEEN_FRAMES}, {"at a call out of the animation change", AT_CALL_OUT}};
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    VTestHandle<DeletingTriggerMover> m = static_cast<DeletingTriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(DeletingTriggerMover), hkvVec3()));
    char name[] = "Hero";
    m->InitialObjectInfo(7, 1001, name);
    {
      VSmartPtr<AnimationTriggerDetectorComponent> added = new AnimationTriggerDetectorComponent("Chars\\Hero");
      m->AddComponent(added);  // held until its owner has it
    }
    QV_SKIP_IF_TAKEN(m);
    const VTestHandle<AnimationTriggerDetectorComponent> component = Triggers(m);
    QV_SKIP_IF_GONE(!component);  // the character's overrides may take the component off as it joins
    m->m_bDeleteAtFreeze = c.when == AT_CALL_OUT;
    m->ChangeActionTrigger("A", nullptr);
    QV_SKIP_IF_TAKEN(m, component);
    if (c.when == BETWEEN_FRAMES) DeleteAllResourcesEverywhere();
    EXPECT_FALSE(m->m_bDeleteAtFreeze) << c.name;
    VActionData* data = component->GetActionDataResource();
    ASSERT_NE(data, nullptr) << c.name;
    EXPECT_EQ(data->GetParentManager() == nullptr, c.when != NEVER) << c.name << ": the data left its manager";
    std::vector<std::string> seen;
    seen.push_back(StateOf(m));
    Frames(4);
    QV_SKIP_IF_TAKEN(m, component);
    seen.push_back(StateOf(m));
    // The change leaves A (mode 1: its queue goes) for B of the same data.
    m->ChangeActionTrigger("B", nullptr);
    QV_SKIP_IF_TAKEN(m, component);
    seen.push_back(StateOf(m));
    Frames(4);
    QV_SKIP_IF_TAKEN(m, component);
    seen.push_back(StateOf(m));
    // The component takes the data of its file again: from the manager (a fresh one after
    // the deletion).
    VisVariableList_cl* vars = AnimationTriggerDetectorComponent::classAnimationTriggerDetectorComponent.m_pVarList;
    ASSERT_NE(vars, nullptr);
    vars->SetVariable(component, "OnReload", "True");
    QV_SKIP_IF_TAKEN(m, component);
    ASSERT_NE(component->GetActionDataResource(), nullptr) << c.name;
    EXPECT_NE(component->GetActionDataResource()->GetParentManager(), nullptr) << c.name;
    m->ChangeActionTrigger("A", nullptr);
    QV_SKIP_IF_TAKEN(m, component);
    Frames(2);
    QV_SKIP_IF_TAKEN(m, component);
    seen.push_back(StateOf(m));
    if (c.when == NEVER) {
      expected = seen;
      EXPECT_NE(seen[0].find("loaded of 2"), std::string::npos) << seen[0];
      EXPECT_NE(seen[0].find("motion A / "), std::string::npos) << seen[0];
    } else {
      EXPECT_EQ(seen, expected) << c.name;
    }
    Vision::Game.DisposeAllEntities();
    Vision::FrameDriver.RunPendingLevelChanges();
    Frames(1);
    PurgeAllResources();
  }
}
