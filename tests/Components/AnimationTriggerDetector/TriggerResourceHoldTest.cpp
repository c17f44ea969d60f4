// The trigger component holds the action data it loads across its calls out: a host may
// purge the resource managers (every manager drops what nobody else holds) from any of
// them. Each case runs an operation once as it is, counting its calls out (the
// character's overrides the component asks, every line the engine sends out), then once
// per call out N with a purge at the N-th: nothing freed is touched (the sanitizer build
// checks it) and the component and the character's queue end as without the purge.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Base/VChunkFile.h"
#include "Base/VisVariableList_cl.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Support/PurgePoint.h"
#include "Support/TriggerTestSupport.h"

namespace {
// A character whose answers to the component are calls out where the host may purge.
class PurgingTriggerMover : public TriggerMover {
 public:
  bool IsHaveEqualizerInfo() override {
    PurgePoint::Tick();
    return TriggerMover::IsHaveEqualizerInfo();
  }
  void GetEqualizerSfxCodeName(char* name) override {
    PurgePoint::Tick();
    TriggerMover::GetEqualizerSfxCodeName(name);
  }
  void SetFreeze(int freeze) override {
    PurgePoint::Tick();
    TriggerMover::SetFreeze(freeze);
  }
  void DeleteActionBuffer() override {
    PurgePoint::Tick();
    TriggerMover::DeleteActionBuffer();
  }
  void SetSamplingData(AnimationSamplingDataFile* file) override {
    PurgePoint::Tick();
    TriggerMover::SetSamplingData(file);
  }
  V_DECLARE_DYNCREATE(PurgingTriggerMover)
};

// What the host sees: the component's data and judgements, and the character's queue.
std::string StateOf(CMover* m) {
  auto* c = m->GetComponentOfType<AnimationTriggerDetectorComponent>();
  if (!c) return "no component";
  std::string s = std::string("data ") + (c->GetActionDataResource() ? c->GetActionDataResource()->GetFilename() : "-");
  if (VActionData* d = c->GetActionDataResource()) s += " of " + std::to_string(d->GetAnimationCount());
  s += " / judgements " + std::to_string(c->GetAttackEventCount());
  for (const tagACTION_BUFFER& r : QueuedRecords(m)) {
    const float time = r.m_fTime;
    s += " / " + std::to_string((int)r.m_byKind) + "@" + std::to_string(time) + (r.m_pTrigger ? "+" : "");
  }
  return s;
}

class TriggerResourceHold : public TriggerFixture {
 protected:
  PurgingTriggerMover* Host() {
    auto* m = static_cast<PurgingTriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(PurgingTriggerMover), hkvVec3()));
    char name[] = "Hero";
    m->InitialObjectInfo(7, 1001, name);
    m->m_sEqualizerCode = "HeroEq";
    return m;
  }
  void Clear() {
    m_Point.Stop();
    Vision::Game.DisposeAllEntities();
    Vision::FrameDriver.RunPendingLevelChanges();
    Frames(1);
    PurgeAllResources();
  }
  struct Case {
    const char* name;
    std::function<void(PurgingTriggerMover*)> prepare, run;
  };
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      PurgingTriggerMover* plain = Host();
      c.prepare(plain);
      m_Point.Arm(0);
      c.run(plain);
      const int count = m_Point.Seen();
      const std::string expected = StateOf(plain);
      Clear();
      EXPECT_GT(count, 0) << c.name;
      for (int n = 1; n <= count; ++n) {
        const std::string name = std::string(c.name) + " / purge at call out " + std::to_string(n) + " of " + std::to_string(count);
        PurgingTriggerMover* m = Host();
        c.prepare(m);
        m_Point.Arm(n);
        c.run(m);
        EXPECT_TRUE(m_Point.Ran()) << name;
        m_Point.Stop();
        EXPECT_EQ(StateOf(m), expected) << name;
        Clear();
      }
    }
  }
  PurgePoint m_Point;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(PurgingTriggerMover, TriggerMover, &Vision::GetEngineModule())

TEST_F(TriggerResourceHold, TheComponentHoldsItsActionDataAcrossItsCallsOut) {
  WriteActionData("Chars/Hero", "<animation name=\"A\" mode=\"2\"><trigger kind=\"0\" start=\"0.2\"/><trigger kind=\"3\" start=\"0.3\"/>"
                                "<trigger kind=\"6\" name=\"Swing\" start=\"0.1\" end=\"0.6\"/></animation>"
                                "<animation name=\"B\"><trigger kind=\"0\" start=\"0.4\"/></animation>");
  WriteActionData("Chars/Other", "<animation name=\"A\"><trigger kind=\"0\" start=\"0.5\"/></animation>");
  Write("Sounds/ActionData/Hero.xml", "<S Name=\"Hero\" Version=\"106\"><Animation AnimationName=\"A\">"
                                      "<Fmod soundeventname=\"Player/Step\" starttime=\"0.1\"/></Animation></S>");
  Write("Sounds/ActionData/HeroEq.xml", "<S Name=\"HeroEq\" Version=\"106\"><Animation AnimationName=\"A\"><Fmod/></Animation></S>");
  VChunkFile samples;
  samples.CreateInMemory();
  samples.StartChunk(1);
  samples.WriteShort(1);
  samples.EndChunk();
  const std::vector<uint8_t> bytes = samples.GetBuffer();
  samples.Close();
  ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll("Chars/Swing.sdf", bytes.data(), bytes.size()));
  const auto attached = [](PurgingTriggerMover* m) { m->AddComponent(IVObjectComponentPtr(new AnimationTriggerDetectorComponent("Chars\\Hero"))); };
  const auto nothing = [](PurgingTriggerMover*) {};
  const auto variable = [](const char* name, const char* value) {
    return [=](PurgingTriggerMover* m) {
      auto* c = m->GetComponentOfType<AnimationTriggerDetectorComponent>();
      ASSERT_NE(c, nullptr);
      VisVariableList_cl* vars = AnimationTriggerDetectorComponent::classAnimationTriggerDetectorComponent.m_pVarList;
      ASSERT_NE(vars, nullptr);
      vars->SetVariable(c, name, value);
    };
  };
  RunCases({
      {"the component joins the character", nothing, attached},
      {"an animation change", attached, [](PurgingTriggerMover* m) { m->ChangeActionTrigger("A", nullptr); }},
      {"another animation change", attached,
       [](PurgingTriggerMover* m) {
         m->ChangeActionTrigger("A", nullptr);
         m->ChangeActionTrigger("B", nullptr);
       }},
      {"the data read again", attached, variable("OnReload", "True")},
      {"another trigger file and its animation", attached,
       [variable](PurgingTriggerMover* m) {
         variable("TriggerFile", "Chars\\Other.adf")(m);
         m->ChangeActionTrigger("A", nullptr);
       }},
      {"a trigger file that does not load", attached, variable("TriggerFile", "Chars\\Gone.adf")},
  });
}
