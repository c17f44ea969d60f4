// The cut-scene scenario: the sample cut scene (data/sample, CutScenes\Sample.xml: fades,
// players and monsters hidden, music, flash calls, the player's and an actor's actions,
// sounds and a movie) played over frames as a host plays it, on a player of the host's
// entity class; its requests reach the host through the hub.
#include <memory>

#include "CutScene/Timeline/CutScene.h"
#include "HostObjects.h"
#include "Sweep.h"
#include "Vision/Vision.h"

namespace sweep {
namespace {

class CutSceneScenario : public Scenario {
 public:
  const char* Name() const override { return "cutscene"; }

  void Start() override {
    VisBaseEntity_cl* player = Vision::Game.CreateEntity("HostEntity", hkvVec3(0, 0, 0));
    m_Player = player;
    if (MainEntity()) player->SetEntityKey("Player");
    if (MainEntity()) player->AddComponent(IVObjectComponentPtr(new HostComponent()));
    if (VisBaseEntity_cl* altar = Vision::Game.CreateEntity("HostEntity", hkvVec3(100, 0, 0))) altar->SetEntityKey("Altar");
    m_spCut = std::make_unique<CutScene>();
    if (m_spCut) m_spCut->Load("CutScenes\\Sample.xml");
    if (m_spCut) m_spCut->SetPlayer(MainEntity());
    if (m_spCut) m_spCut->PreLoad(nullptr);
    if (m_spCut) m_spCut->OnEvent(CutScene::CUTSCENE_PLAYING);
  }

  void Play() override {
    const float dt = 0.2f;
    for (int i = 0; i < 34; ++i) {
      Vision::RunFrame(dt);
      if (m_spCut) m_spCut->OnUpdate(dt);
      if (i % 6 == 5)
        if (VisBaseEntity_cl* p = MainEntity()) p->SetPosition(hkvVec3((float)i, 0, 0));
    }
    if (m_spCut) m_spCut->OnEvent(CutScene::CUTSCENE_EVENT_STOP);
  }

  void Finish() override {
    DropCut();
    if (VisBaseEntity_cl* p = MainEntity()) p->Remove();
    Vision::RunFrame(0.1f);
  }

  VisBaseEntity_cl* MainEntity() override {
    VisBaseEntity_cl* e = m_Player.Get();
    return e && !e->IsDisposing() ? e : nullptr;
  }
  CutScene* Cut() override { return m_spCut.get(); }
  // The host deletes the cut scene (reset forgets it first): from then on the host does
  // not touch it.
  void DropCut() override { m_spCut.reset(); }

 private:
  VisBaseEntityWeakRef m_Player;
  std::unique_ptr<CutScene> m_spCut;
};

}  // namespace

std::unique_ptr<Scenario> MakeCutSceneScenario() { return std::make_unique<CutSceneScenario>(); }

}  // namespace sweep
