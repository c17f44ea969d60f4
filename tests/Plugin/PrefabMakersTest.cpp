// The library's four makers of prefab instances (the prefab game particle, the prefab
// directing component, the interaction box and the cut scene's prefab clip) against a made
// entity whose InitFunction takes the maker away or ends the level: a level change waits
// for the next safe point and the maker records what it made; a maker taken away by a road
// that does not wait (taken off its owner, its owner or itself removed, released, deleted)
// is not touched again, records nothing, and what it made goes, as it would have gone with it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Timeline/CutScene.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EventObjects/VInterActionBox.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/DebugLogLevel.h"
#include "Support/DisposalRoads.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

namespace {
// The prefab's second entity: its InitFunction runs what the test armed, once.
class PrefabTaker : public VisBaseEntity_cl {
 public:
  PrefabTaker() { ++s_iAlive; }
  ~PrefabTaker() override { --s_iAlive; }
  void InitFunction() override {
    std::function<void()> action;
    action.swap(s_Action);
    if (action) action();
  }
  static std::function<void()> s_Action;
  static int s_iAlive;
  V_DECLARE_DYNCREATE(PrefabTaker)
};
std::function<void()> PrefabTaker::s_Action;
int PrefabTaker::s_iAlive = 0;
V_IMPLEMENT_DYNCREATE(PrefabTaker, VisBaseEntity_cl, &Vision::GetEngineModule())

// The keys of the prefab's entities, in file order; an effect follows them.
const char* const kMadeKeys[] = {"Before", "Taker", "After"};
constexpr int kMadeCount = 4;

// The roads that take a maker away at once (or mark it for the next safe point) rather
// than wait for one.
enum class TakeAwayRoad { OFF_ITS_OWNER, REMOVED, OWNER_REMOVED, OWNER_DISPOSED, RELEASED, CUT_SCENE_DELETED };
const char* TakeAwayName(TakeAwayRoad road) {
  const char* const names[] = {"taken off its owner",
                               "removed (disposed at the next safe point)",
                               "its owner removed (disposed at the next safe point)",
                               "its owner disposed of at once",
                               "released by its last holder",
                               "its cut scene deleted while it plays"};
  return names[(int)road];
}

enum class MakerKind { PARTICLE, DIRECTING, INTERACTION_BOX, CLIP };
const char* MakerName(MakerKind kind) {
  const char* const names[] = {"GameParticlePrefab_cl::Show", "VDirectingOfPrefabComponent::SetStatus",
                               "VInterActionBox::InitRenderingObject", "CutSceneClip_PlayPrefab::Call"};
  return names[(int)kind];
}

// One maker as the test drives it. Built for a road (what holds it depends on the road);
// Make is the call a made entity's InitFunction takes the maker away in.
class Maker {
 public:
  virtual ~Maker() = default;
  virtual void Make() = 0;
  // The maker's record while it lives, else null.
  virtual const VPrefabInstanceInfo* Record() const = 0;
  virtual void TakeAway(TakeAwayRoad road) = 0;
  // The host removes the maker: an entity is removed (it goes at the next frame), the
  // directing component's owner is, and the clip goes with its cut scene.
  virtual void Remove() = 0;
  virtual bool Gone() const = 0;
};

class ParticleMaker : public Maker {
 public:
  // Outside the game (held by the test alone) when it is to be released, else in the game.
  explicit ParticleMaker(bool outsideTheGame, const char* prefab) {
    if (outsideTheGame) m_spHeld = new GameParticlePrefab_cl();
    GameParticlePrefab_cl* p = m_spHeld.GetPtr();
    if (!outsideTheGame) p = static_cast<GameParticlePrefab_cl*>(Vision::Game.CreateEntity("GameParticlePrefab_cl", hkvVec3()));
    p->SetPosition(hkvVec3(0, 100, 0));
    p->SetParticleObjectFile(prefab, true);
    m_wpParticle = p;
  }
  void Make() override { m_wpParticle->Show(); }
  const VPrefabInstanceInfo* Record() const override { return m_wpParticle ? &m_wpParticle->GetInstanceInfo() : nullptr; }
  void TakeAway(TakeAwayRoad road) override {
    if (road == TakeAwayRoad::RELEASED) m_spHeld = nullptr;
    if (road == TakeAwayRoad::REMOVED) DisposeBy(DisposalRoad::REMOVE_AND_DISPOSE, m_wpParticle.Get(), nullptr);
  }
  void Remove() override {
    if (GameParticlePrefab_cl* p = m_wpParticle.Get(); p && !p->IsDisposing()) p->Remove();
  }
  bool Gone() const override { return !m_wpParticle; }

 private:
  VSmartPtr<GameParticlePrefab_cl> m_spHeld;
  VWeakRef<GameParticlePrefab_cl> m_wpParticle;
};

class DirectingMaker : public Maker {
 public:
  // On a static mesh instance when its owner is to be disposed of at once, else on an entity.
  explicit DirectingMaker(bool onStaticMesh, const char* prefab) {
    VisObject3D_cl* owner = onStaticMesh ? static_cast<VisObject3D_cl*>(VisStaticMeshInstance_cl::Create("Shaft.vmesh", hkvVec3(), "Owner"))
                                         : Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), hkvVec3(), "Owner", nullptr, nullptr);
    // Held until its owner has it (a host's exception as it joins takes it along).
    const VSmartPtr<VDirectingOfPrefabComponent> c = new VDirectingOfPrefabComponent();
    c->PrefabFile = prefab;
    c->LinkObjKey = "After";
    c->LoadPrefab();
    EXPECT_TRUE(owner->AddComponent(c));
    m_wpOwner = owner;
    m_wpComponent = c.GetPtr();
  }
  // The host starts the elevator: the component holds a reference in its manager too.
  void Make() override {
    // The host may have taken it off its owner as it joined (it went with its owner's hold).
    if (VDirectingOfPrefabComponent* c = m_wpComponent.Get()) c->SetStatus(BACKGROUND_ELEVATOR_START);
  }
  const VPrefabInstanceInfo* Record() const override { return m_wpComponent ? &m_wpComponent->GetInstanceInfo() : nullptr; }
  void TakeAway(TakeAwayRoad road) override {
    VisObject3D_cl* owner = m_wpOwner.Get();
    if (!owner) return;  // the host took it away first
    if (road == TakeAwayRoad::OFF_ITS_OWNER) owner->RemoveComponent(m_wpComponent.Get());
    if (road == TakeAwayRoad::OWNER_REMOVED) DisposeBy(DisposalRoad::REMOVE_AND_DISPOSE, static_cast<VisBaseEntity_cl*>(owner), nullptr);
    if (road == TakeAwayRoad::OWNER_DISPOSED) static_cast<VisStaticMeshInstance_cl*>(owner)->DisposeObject();
  }
  void Remove() override {
    if (auto* owner = vdynamic_cast<VisBaseEntity_cl>(m_wpOwner.Get()); owner && !owner->IsDisposing()) owner->Remove();
  }
  bool Gone() const override { return !m_wpComponent; }
  VDirectingOfPrefabComponent* Component() const { return m_wpComponent.Get(); }

 private:
  VWeakRef<VisObject3D_cl> m_wpOwner;
  VWeakRef<VDirectingOfPrefabComponent> m_wpComponent;
};

class BoxMaker : public Maker {
 public:
  explicit BoxMaker(bool outsideTheGame, const char* prefab) : m_sPrefab(prefab) {
    if (outsideTheGame) m_spHeld = new VInterActionBox();
    VInterActionBox* b = m_spHeld.GetPtr();
    if (!outsideTheGame) b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3()));
    b->m_vPos.set(30, 40, 0);
    m_wpBox = b;
  }
  void Make() override {
    m_bAnswer = m_wpBox->InitRenderingObject(eInterActionBoxRenderingType_Prefab, m_sPrefab.c_str(), true, true, 0, 10.0f, 1, 1.0f);
  }
  const VPrefabInstanceInfo* Record() const override { return m_wpBox ? &m_wpBox->GetPrefabInstanceInfo() : nullptr; }
  void TakeAway(TakeAwayRoad road) override {
    if (road == TakeAwayRoad::RELEASED) m_spHeld = nullptr;
    if (road == TakeAwayRoad::REMOVED) DisposeBy(DisposalRoad::REMOVE_AND_DISPOSE, m_wpBox.Get(), nullptr);
  }
  void Remove() override {
    if (VInterActionBox* b = m_wpBox.Get(); b && !b->IsDisposing()) b->Remove();
  }
  bool Gone() const override { return !m_wpBox; }
  bool m_bAnswer = false;

 private:
  std::string m_sPrefab;
  VSmartPtr<VInterActionBox> m_spHeld;
  VWeakRef<VInterActionBox> m_wpBox;
};

class ClipMaker : public Maker {
 public:
  // Alone (the host owns it) when it is to be deleted, else in a cut scene that plays it.
  explicit ClipMaker(bool alone, const char* prefab) {
    if (alone) {
      m_pClip = new CutSceneClip_PlayPrefab(nullptr);
    } else {
      m_pCutScene = new CutScene();
      m_pCutScene->SetTime(10.0f);
      m_pCutScene->CreateGroup();
      m_pClip = static_cast<CutSceneClip_PlayPrefab*>(m_pCutScene->CreateClip("CutSceneGroup 0", CutSceneClip::PlayPrefab, 0.0f, 5.0f));
    }
    m_pClip->SetPrefabName(prefab);
    m_pClip->SetOffset(hkvVec3(0, 0, 5));
  }
  ~ClipMaker() override {
    if (m_pCutScene) delete m_pCutScene;
    else delete m_pClip;
  }
  // The cut scene's step that starts the clip, or the host's start of the clip alone.
  void Make() override {
    if (m_pCutScene) m_pCutScene->Call(0.1f);
    else m_pClip->Call(nullptr);
  }
  const VPrefabInstanceInfo* Record() const override { return m_pClip ? &m_pClip->GetInstanceInfo() : nullptr; }
  void TakeAway(TakeAwayRoad road) override {
    // A clip whose cut scene goes while it plays is deleted when the cut scene's call returns.
    if (road == TakeAwayRoad::CUT_SCENE_DELETED) delete m_pCutScene;
    else if (road == TakeAwayRoad::RELEASED) delete m_pClip;
    m_pCutScene = nullptr;
    m_pClip = nullptr;
  }
  void Remove() override { TakeAway(m_pCutScene ? TakeAwayRoad::CUT_SCENE_DELETED : TakeAwayRoad::RELEASED); }
  bool Gone() const override { return !m_pClip; }

 private:
  CutScene* m_pCutScene = nullptr;
  CutSceneClip_PlayPrefab* m_pClip = nullptr;
};

class PrefabMakers : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  SceneManagerStateScope m_SceneState;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    Write("Maker.vprefab",
          "<Prefab><Entity key=\"Before\"/><Entity class=\"PrefabTaker\" key=\"Taker\" animation=\"Idle\"/>"
          "<Entity key=\"After\" pos=\"10,0,0\"/><Effect file=\"Spark.xml\" pos=\"0,0,5\"/></Prefab>");
    Write("Spark.xml", "<ParticleEffect><Group name=\"fx\" effect=\"Particles\" lifetime=\"0\"/></ParticleEffect>");
    Write("start.xml", "<scene version=\"1\"><entity class=\"VisBaseEntity_cl\" key=\"Bystander\"/></scene>");
    Write("other.xml", "<scene version=\"1\"><entity class=\"VisBaseEntity_cl\" key=\"Other\"/></scene>");
    ASSERT_TRUE(Vision::Init());
    VQuenvarelSceneManager::GetInstance()->Init();
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    PrefabTaker::s_Action = nullptr;
    VDirectingOfPrefabComponentManager::GlobalManager().Clear();
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_Dir.File(name), std::ios::binary);
    out << text;
  }
  static std::unique_ptr<Maker> Build(MakerKind kind, bool held, const char* prefab = "Maker.vprefab") {
    switch (kind) {
      case MakerKind::PARTICLE: return std::make_unique<ParticleMaker>(held, prefab);
      case MakerKind::DIRECTING: return std::make_unique<DirectingMaker>(held, prefab);
      case MakerKind::INTERACTION_BOX: return std::make_unique<BoxMaker>(held, prefab);
      case MakerKind::CLIP: return std::make_unique<ClipMaker>(held, prefab);
    }
    return nullptr;
  }
  // The game's entities of the prefab (any state), and whether each is disposing.
  static std::vector<std::pair<std::string, bool>> MadeEntities() {
    std::vector<std::pair<std::string, bool>> made;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
      for (const char* key : kMadeKeys)
        if (std::strcmp(e->GetEntityKey(), key) == 0) made.emplace_back(key, e->IsDisposing());
    return made;
  }
  // The effects of the prefab that are not disposed of.
  static int LiveSparks() {
    int n = 0;
    auto& manager = VisParticleGroupManager_cl::GlobalManager();
    for (int i = 0; i < manager.GetEffectCount(); ++i) {
      VisParticleEffect_cl* e = manager.GetEffect(i);
      if (e && !e->IsDisposed() && e->GetSourceEffect() && std::strstr(e->GetSourceEffect()->GetFilename(), "Spark.xml")) ++n;
    }
    return n;
  }
  static std::vector<std::string> Keys() { return GameEntityKeys(); }
  TempDir m_Dir;
};
}  // namespace

// Each maker against each level change a made entity's InitFunction asks for: the change
// waits, so the maker finishes and its record lists the prefab's four objects, whole and in
// file order; the next safe point (RunPendingLevelChanges, or the next frame) takes the road,
// and nothing of the prefab, nor any entity the road disposes of, is left.
TEST_F(PrefabMakers, ALevelChangeFromAMadeEntityWaitsAndTheMakerRecordsWhatItMade) {
  const struct {
    DisposalRoad road;
    std::vector<std::string> left;  // the game's entities once the road is taken
    const char* scene;              // the scene loaded then ("" none)
  } roads[] = {
      {DisposalRoad::UNLOAD_SCENE, {}, ""},
      {DisposalRoad::LOAD_SCENE, {"Other"}, "other.xml"},
      {DisposalRoad::DISPOSE_ALL, {}, "start.xml"},
  };
  const std::string other = m_Dir.File("other.xml");
  for (MakerKind kind : {MakerKind::PARTICLE, MakerKind::DIRECTING, MakerKind::INTERACTION_BOX, MakerKind::CLIP}) {
    for (const auto& r : roads) {
      for (bool byFrame : {false, true}) {
        const std::string where = std::string(MakerName(kind)) + ", " + DisposalRoadName(r.road) + (byFrame ? ", next frame" : "");
        ASSERT_TRUE(Vision::LoadScene(m_Dir.File("start.xml").c_str())) << where;
        std::unique_ptr<Maker> maker = Build(kind, false);
        PrefabTaker::s_Action = [&] { DisposeBy(r.road, nullptr, other.c_str()); };
        maker->Make();
        EXPECT_FALSE(PrefabTaker::s_Action) << where;  // the taker was made and asked
        // The road waits: the maker lives and lists the four objects, in file order.
        EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << where;
        ASSERT_FALSE(maker->Gone()) << where;
        const VPrefabInstanceInfo* record = maker->Record();
        ASSERT_NE(record, nullptr) << where;
        ASSERT_EQ(record->m_iInstanceCount, kMadeCount) << where;
        ASSERT_EQ(record->m_Instances.size(), (size_t)kMadeCount) << where;
        const std::vector<VWeakRef<VisTypedEngineObject_cl>> made = record->m_Instances;
        for (int i = 0; i < 3; ++i) {
          auto* e = vdynamic_cast<VisBaseEntity_cl>(made[(size_t)i].Get());
          ASSERT_NE(e, nullptr) << where << ", object " << i;
          EXPECT_STREQ(e->GetEntityKey(), kMadeKeys[i]) << where;
          EXPECT_FALSE(e->IsDisposing()) << where;
        }
        EXPECT_NE(vdynamic_cast<VisParticleEffect_cl>(made[3].Get()), nullptr) << where;
        EXPECT_EQ(PrefabTaker::s_iAlive, 1) << where;
        if (kind == MakerKind::INTERACTION_BOX) { EXPECT_TRUE(static_cast<BoxMaker*>(maker.get())->m_bAnswer) << where; }
        if (kind == MakerKind::DIRECTING) {
          EXPECT_NE(static_cast<DirectingMaker*>(maker.get())->Component()->GetSegmentA(), nullptr) << where;
        }

        // The safe point takes the road: the prefab's entities go with the rest.
        if (byFrame) {
          ASSERT_TRUE(Vision::RunFrame(0.1f)) << where;
        } else {
          EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
        }
        EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(made[(size_t)i]) << where << ", object " << i;
        EXPECT_EQ(PrefabTaker::s_iAlive, 0) << where;
        EXPECT_EQ(Keys(), r.left) << where;
        EXPECT_EQ(Vision::FrameDriver.IsSceneLoaded(), *r.scene != 0) << where;
        if (*r.scene) { EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), m_Dir.File(r.scene)) << where; }
        // Every entity maker went with the level; the clip stays with its cut scene.
        EXPECT_EQ(maker->Gone(), kind != MakerKind::CLIP) << where;
        maker.reset();
        Vision::UnloadScene();
        EXPECT_EQ(LiveSparks(), 0) << where;
      }
    }
  }
}

// Each maker against the roads by which a made entity's InitFunction takes it away without
// a level change: the maker is not touched again (a maker freed meanwhile would be read and
// written), it records nothing, and what the prefab made goes at once (entities removed,
// the effect disposed of) as it would have gone with the maker; the next frame leaves
// nothing of it, nor of the maker.
TEST_F(PrefabMakers, AMakerTakenAwayByAMadeEntityIsNotTouchedAndWhatItMadeGoes) {
  const struct {
    MakerKind kind;
    TakeAwayRoad road;
    bool held;  // how Build makes the maker: outside the game, on a static mesh, alone
    std::vector<std::string> left;  // the game's entities after the next frame
  } cases[] = {
      {MakerKind::PARTICLE, TakeAwayRoad::REMOVED, false, {"Bystander"}},
      {MakerKind::PARTICLE, TakeAwayRoad::RELEASED, true, {"Bystander"}},
      {MakerKind::DIRECTING, TakeAwayRoad::OFF_ITS_OWNER, false, {"Bystander", "Owner"}},
      {MakerKind::DIRECTING, TakeAwayRoad::OWNER_REMOVED, false, {"Bystander"}},
      {MakerKind::DIRECTING, TakeAwayRoad::OWNER_DISPOSED, true, {"Bystander"}},
      {MakerKind::INTERACTION_BOX, TakeAwayRoad::REMOVED, false, {"Bystander"}},
      {MakerKind::INTERACTION_BOX, TakeAwayRoad::RELEASED, true, {"Bystander"}},
      {MakerKind::CLIP, TakeAwayRoad::RELEASED, true, {"Bystander"}},
      {MakerKind::CLIP, TakeAwayRoad::CUT_SCENE_DELETED, false, {"Bystander"}},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(MakerName(c.kind)) + ", " + TakeAwayName(c.road);
    ASSERT_TRUE(Vision::LoadScene(m_Dir.File("start.xml").c_str())) << where;
    std::unique_ptr<Maker> maker = Build(c.kind, c.held);
    Maker* const m = maker.get();
    QV_SKIP_IF_GONE(m->Gone());  // the host took the maker away as it was built
    PrefabTaker::s_Action = [m, &c] { m->TakeAway(c.road); };
    m->Make();
    EXPECT_FALSE(PrefabTaker::s_Action) << where;
    // A maker that still lives (it waits for its disposal) recorded nothing.
    if (const VPrefabInstanceInfo* record = m->Record()) {
      EXPECT_EQ(record->m_iInstanceCount, 0) << where;
      EXPECT_TRUE(record->m_Instances.empty()) << where;
      if (c.kind == MakerKind::DIRECTING) {
        EXPECT_EQ(static_cast<DirectingMaker*>(m)->Component()->GetSegmentA(), nullptr) << where;
      }
    }
    if (c.kind == MakerKind::INTERACTION_BOX && !m->Gone()) { EXPECT_FALSE(static_cast<BoxMaker*>(m)->m_bAnswer) << where; }
    // What the prefab made is going: its entities wait for their disposal, its effect is disposed of.
    EXPECT_EQ(MadeEntities(), (std::vector<std::pair<std::string, bool>>{{"Before", true}, {"Taker", true}, {"After", true}})) << where;
    EXPECT_EQ(LiveSparks(), 0) << where;
    // The next frame disposes of them, and of a maker that waited for it.
    ASSERT_TRUE(Vision::RunFrame(0.1f)) << where;
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
    EXPECT_TRUE(m->Gone()) << where;
    EXPECT_TRUE(MadeEntities().empty()) << where;
    EXPECT_EQ(PrefabTaker::s_iAlive, 0) << where;
    EXPECT_EQ(Keys(), c.left) << where;
    EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0) << where;
    maker.reset();
    Vision::UnloadScene();
  }
}

namespace {
// The host's exception as a made entity's InitFunction runs.
struct PrefabHostFailure : std::runtime_error {
  PrefabHostFailure() : std::runtime_error("the host's entity failed") {}
};
}  // namespace

// Each maker against a made entity whose InitFunction throws, with what the prefab made
// before it: an entity alone, or an effect, a light and an entity. The exception goes on to
// the maker's caller, and the instantiation takes what it made out of the world before it
// goes on (nothing is recorded by nobody): once the host removed the maker and two frames ran,
// nothing of the prefab is left in the game (no entity, no effect, no light).
TEST_F(PrefabMakers, WhatAPrefabMadeBeforeAThrowIsNotLeftInTheGame) {
  Write("Thrower.vprefab",
        "<Prefab><Entity key=\"Before\"/><Entity class=\"PrefabTaker\" key=\"Taker\"/><Entity key=\"After\"/></Prefab>");
  Write("ThrowerAfterThree.vprefab",
        "<Prefab><Effect file=\"Spark.xml\"/><Light key=\"Lamp\"/><Entity key=\"Before\"/>"
        "<Entity class=\"PrefabTaker\" key=\"Taker\"/><Entity key=\"After\"/></Prefab>");
  const struct {
    const char* prefab;
    const char* before;  // what the prefab makes before the thrower
  } prefabs[] = {{"Thrower.vprefab", "an entity"}, {"ThrowerAfterThree.vprefab", "an effect, a light and an entity"}};
  for (MakerKind kind : {MakerKind::PARTICLE, MakerKind::INTERACTION_BOX, MakerKind::DIRECTING, MakerKind::CLIP}) {
    for (const auto& p : prefabs) {
      const std::string where = std::string(MakerName(kind)) + ", " + p.before + " before the thrower";
      ASSERT_TRUE(Vision::LoadScene(m_Dir.File("start.xml").c_str())) << where;
      ASSERT_EQ(Vision::Game.GetLightSourceCount(), 0) << where;
      std::unique_ptr<Maker> maker = Build(kind, false, p.prefab);
      QV_SKIP_IF_GONE(maker->Gone());  // the host took the maker away as it was built
      PrefabTaker::s_Action = [] { throw PrefabHostFailure(); };
      bool thrown = false;
      try {
        maker->Make();
      } catch (const PrefabHostFailure&) {
        thrown = true;
      }
      EXPECT_TRUE(thrown) << where;
      EXPECT_FALSE(PrefabTaker::s_Action) << where;  // the thrower was made and asked
      // The host removes the maker (its owner, for the directing component; the cut scene,
      // for the clip), and two frames run.
      maker->Remove();
      for (int frame = 0; frame < 2; ++frame) ASSERT_TRUE(Vision::RunFrame(0.1f)) << where;
      EXPECT_TRUE(MadeEntities().empty()) << where;
      EXPECT_EQ(PrefabTaker::s_iAlive, 0) << where;
      EXPECT_EQ(Keys(), std::vector<std::string>{"Bystander"}) << where;
      EXPECT_EQ(LiveSparks(), 0) << where;
      EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0) << where;
      maker.reset();
      Vision::UnloadScene();
    }
  }
}
