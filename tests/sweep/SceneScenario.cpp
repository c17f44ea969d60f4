// The scene scenario: an engine scene of the host's entities (every entity function
// counts), a child attached to its parent, host components, messages sent and posted,
// an animation whose events the entity hears, and the engine's frame callbacks, run
// frame by frame with Vision::RunFrame.
#include <memory>

#include "HostObjects.h"
#include "Sweep.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

namespace sweep {
namespace {

// The entities are held by weak references because an action may remove one at any call out; each
// step asks Live again instead of keeping a pointer from an earlier step.
class SceneScenario : public Scenario {
 public:
  const char* Name() const override { return "scene"; }

  void Start() override {
    WriteFile("Walker.model", "<model><skeleton><bone name=\"Root\"/></skeleton><surface name=\"S\"/><sequenceset file=\"Walker.anim\"/></model>");
    // One event has a name, the other an id. Play's ten frames of 0.1 s make 1 s, twice this 0.5 s
    // sequence, and the control loops, so the events can come round again.
    WriteFile("Walker.anim",
              "<sequenceset><sequence name=\"Walk\" length=\"0.5\"><event time=\"0.1\" name=\"step_l\"/>"
              "<event time=\"0.35\" id=\"7\"/></sequence></sequenceset>");
    WriteFile("sweep_scene.xml",
              "<?xml version=\"1.0\"?>\n<scene>\n"
              "  <entity class=\"HostEntity\" key=\"Parent\" position=\"0 0 0\"/>\n"
              "  <entity class=\"HostEntity\" key=\"Child\" position=\"10 0 0\"/>\n"
              "  <entity class=\"HostEntity\" key=\"Walker\" position=\"0 20 0\" model=\"Walker.model\"/>\n"
              "</scene>\n");
    Vision::LoadScene("sweep_scene.xml");
    m_Parent = Vision::Game.SearchEntity("Parent");
    m_Child = Vision::Game.SearchEntity("Child");
    m_Walker = Vision::Game.SearchEntity("Walker");
    if (VisBaseEntity_cl* p = Live(m_Parent)) p->AddComponent(IVObjectComponentPtr(new HostComponent()));
    // The child is attached before it gets its component, so that component hears only moves made
    // after the attachment.
    if (VisBaseEntity_cl* c = Live(m_Child))
      if (VisBaseEntity_cl* p = Live(m_Parent)) c->AttachToParent(p);
    if (VisBaseEntity_cl* c = Live(m_Child)) c->AddComponent(IVObjectComponentPtr(new HostComponent()));
    if (VisBaseEntity_cl* w = Live(m_Walker))
      if (w->GetMesh() && w->GetMesh()->GetSequenceSetCount() > 0) {
        VisAnimFinalSkeletalResult_cl* result = nullptr;
        VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(w->GetMesh(), &result);
        m_spControl = new VisSkeletalAnimControl_cl(w->GetMesh()->GetSkeleton(), VANIMCTRL_LOOP);
        m_spControl->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(w->GetMesh()->GetSequenceSet(0)->GetSequence("Walk")));
        m_spControl->Play(true);
        result->SetSkeletalAnimInput(m_spControl);
        w->SetAnimConfig(config);
        m_spControl->AddEventListener(w);
      }
    if (VisBaseEntity_cl* w = Live(m_Walker)) w->AddComponent(IVObjectComponentPtr(new HostComponent()));
  }

  // The parent's x runs 0, 5, 10 up to 45; the first frame sets the position the scene file
  // already gave it.
  void Play() override {
    for (int i = 0; i < 10; ++i) {
      if (VisBaseEntity_cl* p = Live(m_Parent)) p->SetPosition(hkvVec3(5.0f * (float)i, 0, 0));
      if (VisBaseEntity_cl* w = Live(m_Walker)) Vision::Game.SendMsg(w, 3, 0, 0);
      if (VisBaseEntity_cl* c = Live(m_Child)) Vision::Game.PostMsg(c, 4, 0, 0);
      Vision::RunFrame(0.1f);
    }
  }

  // Runs even when a host exception cut Start or Play short, so the control may still be null
  // here. The runner unloads the scene once more afterwards.
  void Finish() override {
    m_spControl = nullptr;
    Vision::UnloadScene();
  }

  // Null while LoadScene runs, since the reference is set only after it returns; call outs from
  // the entities' own set-up therefore see no main entity.
  VisBaseEntity_cl* MainEntity() override { return Live(m_Parent); }

 private:
  // Null for an entity that is gone and also for one still there but being disposed of.
  static VisBaseEntity_cl* Live(VisBaseEntityWeakRef& ref) {
    VisBaseEntity_cl* e = ref.Get();
    return e && !e->IsDisposing() ? e : nullptr;
  }
  VisBaseEntityWeakRef m_Parent, m_Child, m_Walker;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spControl;
};

}  // namespace

std::unique_ptr<Scenario> MakeSceneScenario() { return std::make_unique<SceneScenario>(); }

const std::vector<ScenarioEntry>& Scenarios() {
  // The plan keeps pointers to these entries, so the list must not change once built. Their order
  // numbers the runs for --shard and --skip, and a name feeds the run's seed and picks its
  // SampleStride (1 if not listed there). With "scene" at 11, action 0 samples indexes 0, 11, 22
  // and action 1 samples 4, 15, besides the first and last two.
  static const std::vector<ScenarioEntry> all = {
      {"character", [] { return MakeCharacterScenario(); }},
      {"talk", [] { return MakeTalkScenario(); }},
      {"cutscene", [] { return MakeCutSceneScenario(); }},
      {"scene", [] { return MakeSceneScenario(); }},
      {"world", [] { return MakeWorldScenario(); }},
  };
  return all;
}

}  // namespace sweep
