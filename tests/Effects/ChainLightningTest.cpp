// Chain lightning: the base's timers and lists, the set-up of links and their
// effects, the target searches per chain mode and their candidate rules, the
// running links and the straight link, hits redirected in the editor, the repeat
// hits and their rebuild, the explosion test with its side rules, and characters
// that go while the chain runs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Effects/ChainLightning.h"
#include "Effects/ContinuityObject.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "ProjectileTestSupport.h"
#include "Support/ActAtCallOut.h"
#include "Support/ActOnLeaving.h"
#include "Support/MoveHook.h"
#include "Support/TempDir.h"
#include "Support/WarningAction.h"
#include "Vision/Renderer/VisLightSource_cl.h"

namespace {
// What a host's component asked and found made, and whether the case that armed it still runs.
struct Asked {
  int asked = 0, made = 0;
  bool armed = true;
};
struct Disarm {
  std::shared_ptr<Asked> m_pAsked;
  ~Disarm() { m_pAsked->armed = false; }
};

// Counts the explosion sounds the chain raises on hub member 8.
struct SoundCounter : IVisCallbackHandler_cl {
  SoundCounter() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~SoundCounter() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override { ++m_iCount; }
  int m_iCount = 0;
};

struct Chains : ProjectileFixture {
  // A trigger whose searches are circles of 1000 around their reference, whose head
  // hits within 50 and whose explosion is a full circle of 500.
  static AttackJudgmentTrigger Trigger(int mode, float links, float speed) {
    AttackJudgmentTrigger t;
    t.m_sName = "chain";
    t.m_sShape = ATTACK_AREA_CIRCLE;
    t.m_vOffset = hkvVec3(0, 0, -100);
    t.m_fRadius = 1000.0f;
    t.m_fAngle = 360.0f;
    t.m_fHeight = 400.0f;
    t.m_fLinkSpeed = speed;
    t.m_fHeadHitHalfHeight = 50.0f;
    t.m_fStraightTimeFactor = 0.5f;
    t.m_vExplosionOffset = hkvVec3(0, 0, -100);
    t.m_fExplosionRadius = 500.0f;
    t.m_fExplosionAngle = 360.0f;
    t.m_fExplosionHeight = 400.0f;
    t.m_iHitCheck = 1;
    t.m_iChainMode = mode;
    t.m_fLinkCount = links;
    t.m_fFollowRadius = 1000.0f;
    t.m_fFollowAngle = 180.0f;
    return t;
  }
  ChainLightning* Chain(AttackJudgmentTrigger t, CMover* owner, bool fire = true) {
    auto* c = Make<ChainLightning>("ChainLightning", owner ? owner->GetPosition() : hkvVec3());
    c->SetActionEvent(&t);
    if (fire) c->Fire(owner ? owner->GetPosition() : hkvVec3(), hkvVec3(0, -1, 0), owner);
    return c;
  }
  static std::vector<VisBaseEntity_cl*> Entries(const VisEntityCollection_cl& c) {
    std::vector<VisBaseEntity_cl*> v;
    for (int i = 0; i < c.GetNumEntries(); ++i) v.push_back(c.GetEntry(i));
    return v;
  }
  using V = std::vector<VisBaseEntity_cl*>;
  // The explosion record of the owner's last message 20.
  static DRExplodeInfo_t LastExplosion(const RuleMover* owner) {
    for (auto it = owner->m_Msgs.rbegin(); it != owner->m_Msgs.rend(); ++it)
      if (it->id == 20) return it->explode;
    ADD_FAILURE() << "no explosion";
    return DRExplodeInfo_t();
  }
};

// ---------------------------------------------------------------- the base

TEST_F(Chains, ALifeNeverSetNeverEnds) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 1, 0), owner);
  EXPECT_EQ(c->m_fLifeTime, VChainBase_cl::NO_LIMIT);
  Frames(100, 1.0f);
  QV_SKIP_IF_TAKEN(owner, c);
  EXPECT_FALSE(c->IsDisposing());
  EXPECT_EQ(owner->Count(18), 0);
  EXPECT_EQ(owner->Count(19), 100);
  EXPECT_EQ(owner->Count(21), 100);
}

TEST_F(Chains, TheLifeRunsOutOnceAndTellsTheOwner) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 1, 0), owner);
  const intptr_t chain = (intptr_t)c.Get();
  c->m_fLifeTime = 0.25f;
  Frames(2);
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_EQ(owner->Count(18), 0);
  Frame();
  QV_SKIP_IF_TAKEN(owner);
  ASSERT_EQ(owner->Count(18), 1);
  EXPECT_EQ(owner->m_Msgs.back().a, chain);
  EXPECT_EQ(owner->Count(19), 2);  // the last tick tells nothing more
  Frames(3);
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_TRUE(c.IsTaken());
  EXPECT_EQ(owner->Count(18), 1);
}

TEST_F(Chains, WithoutTriggerNothingRuns) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<ChainLightning> c = Make<ChainLightning>("ChainLightning");
  c->Fire(hkvVec3(), hkvVec3(), owner);
  c->m_fLifeTime = 0.1f;
  Frames(3);
  QV_SKIP_IF_TAKEN(owner, c);
  EXPECT_FALSE(c->IsDisposing());
  EXPECT_TRUE(owner->m_Msgs.empty());
}

TEST_F(Chains, RepeatHitsFallOnTheThirdAndFifthFrame) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 1, 0), owner);
  c->m_fRepeatInterval = 0.5f;
  std::vector<int> explosions;
  for (int f = 0; f < 5; ++f) {
    Frame(0.2f);
    QV_SKIP_IF_TAKEN(owner, m, c);
    explosions.push_back(owner->Count(20));
  }
  EXPECT_EQ(explosions, (std::vector<int>{1, 1, 2, 2, 3}));  // the first hit, then the repeats
  EXPECT_EQ(LastExplosion(owner).pObject, m);
  EXPECT_EQ(LastExplosion(owner).dwExtra, 0u);  // its index in the chained list
  EXPECT_NEAR(c->m_fRepeatAccumulator, 0.0f, 1e-5f);
}

// A repeat hit is heard by the host: its handler may let chained characters go (hub member
// 2). The repeat hits go to the characters still chained at their turn, each once.
TEST_F(Chains, RepeatHitsGoToTheCharactersStillChainedAtTheirTurn) {
  struct Case {
    const char* name;
    int letGo;  // the chained character the first hit's handler lets go
    std::vector<int> hit;
  } cases[] = {
      {"the one hit", 0, {0, 1, 2}},
      {"a later one", 1, {0, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RuleMover* owner = Mover(hkvVec3(), 1);
    std::vector<RuleMover*> chained;
    for (uint32_t i = 0; i < 3; ++i) chained.push_back(Mover(hkvVec3(5000.0f + 100.0f * (float)i, 0, 0), 10 + i));
    ChainLightning* c = Chain(Trigger(3, 3, 0), owner);  // mode 3 seeks nothing
    for (RuleMover* m : chained) c->m_ChainedEntities.AppendEntry(m);
    c->m_fRepeatInterval = 0.1f;
    bool acted = false;
    owner->m_OnMessage = [&](int id) {
      if (id != 20 || acted) return;
      acted = true;
      VGameObjectDeletedDataObject_cl gone(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, chained[(size_t)k.letGo]);
      QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.TriggerCallbacks(&gone);
    };
    c->VChainBase_cl::Tick(0.1f);
    owner->m_OnMessage = nullptr;
    std::vector<int> hit;
    for (const auto& msg : owner->m_Msgs)
      if (msg.id == 20)
        for (int i = 0; i < 3; ++i)
          if (msg.explode.pObject == chained[(size_t)i]) hit.push_back(i);
    EXPECT_EQ(hit, k.hit);
    for (RuleMover* m : chained) m->Remove();
    owner->Remove();
    c->Remove();
    Frame();
  }
}

TEST_F(Chains, InTheEditorNoRepeatHitsButTheLifeRunsOut) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* m = Mover(hkvVec3(300, 0, 0), 2);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner);
  c->m_ChainedEntities.AppendEntry(m);
  c->m_fRepeatInterval = 0.1f;
  c->m_fLifeTime = 0.35f;
  const EditorScope editor(true);
  for (int i = 0; i < 3; ++i) c->VChainBase_cl::Tick(0.1f);
  EXPECT_EQ(owner->Count(20), 0);
  c->VChainBase_cl::Tick(0.1f);
  EXPECT_EQ(owner->Count(18), 1);
}

TEST_F(Chains, TheStopStep) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* m = Mover(hkvVec3(300, 0, 0), 2);
  for (int chaining : {1, 0}) {
    SCOPED_TRACE(chaining);
    ChainLightning* c = Chain(Trigger(3, 1, 0), owner);  // mode 3 seeks nothing
    c->AddTarget(m);
    c->m_ChainedEntities.AppendEntry(m);
    c->m_iHitCount = 1;
    c->m_bStopped = true;
    c->m_bChainingOn = chaining;
    c->m_fRepeatInterval = 0.1f;
    c->VChainBase_cl::Tick(0.1f);
    EXPECT_EQ(c->m_iHitCount, 0);
    EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), chaining ? 0 : 1);
    EXPECT_EQ(c->m_ChainedEntities.GetNumEntries(), chaining ? 0 : 1);
  }
  EXPECT_EQ(owner->Count(20), 0);
}

TEST_F(Chains, TheStopStepThatKeepsTheListsIsFollowedByTheRebuild) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(600, 0, 0), 3);
  SoundCounter sounds;
  VTestHandle<ChainLightning> c = Chain(Trigger(3, 2, 0), owner);
  c->m_sExplodeSound = "Skill/Thunder";
  c->AddTarget(a);
  c->AddTarget(b);
  c->m_ChainedEntities.AppendEntry(a);
  c->m_ChainedEntities.AppendEntry(b);
  c->m_iHitCount = 2;
  c->m_bStopped = true;
  c->m_bChainingOn = 0;
  c->m_fRepeatInterval = 0.1f;
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, b, c);
  // The count came back, the lists are as they were, and each chained character was hit again.
  EXPECT_EQ(c->m_iHitCount, 2);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a, b}));
  EXPECT_EQ(Entries(c->m_ChainedEntities), (V{a, b}));
  EXPECT_EQ(sounds.m_iCount, 2);
  EXPECT_EQ(owner->Count(20), 0);  // chaining is off: the owner is not told
}

TEST_F(Chains, ListOperations) {
  RuleMover* a = Mover(hkvVec3(300, 0, 0), 2);
  RuleMover* b = Mover(hkvVec3(600, 0, 0), 3);
  ChainLightning* c = Chain(Trigger(0, 2, 0), nullptr, false);
  c->AddTarget(a);
  c->AddTargetAgain(a);
  c->AddTarget(b);
  c->AddTarget(nullptr);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a, b}));
  EXPECT_TRUE(c->HasTarget(a));
  c->m_ChainedEntities.AppendEntry(a);
  EXPECT_TRUE(c->IsChained(a));
  EXPECT_FALSE(c->IsChained(b));
  c->RemoveTargetEntry(b);
  EXPECT_FALSE(c->HasTarget(b));
  c->RemoveTarget(a);
  EXPECT_FALSE(c->HasTarget(a));
  EXPECT_FALSE(c->IsChained(a));

  c->AddTarget(a);
  c->m_ExplodeEntities.AppendEntry(b);
  c->m_ExplodeResults.push_back(3);
  c->m_fRepeatInterval = 1.0f;
  c->m_bStopped = c->m_bStraightMode = true;
  c->m_bChainingOn = 0;
  c->m_fLifeTime = 2.0f;
  c->ResetChain();
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries() + c->m_ExplodeEntities.GetNumEntries(), 0);
  EXPECT_TRUE(c->m_ExplodeResults.empty());
  EXPECT_EQ(c->m_fLifeTime, VChainBase_cl::NO_LIMIT);
  EXPECT_EQ(c->m_bChainingOn, 1);
  EXPECT_FALSE(c->m_bStopped || c->m_bStraightMode);
  EXPECT_EQ(c->GetVisibleBitmask(), 0u);
  EXPECT_FALSE(c->GetThinkFunctionStatus());
}

TEST_F(Chains, AHitStraightAboveExplodesWithoutDirection) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* m = Mover(hkvVec3(300, 0, 0), 2);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner);
  DRCollideInfo_t hit;
  hit.iKind = DRCollideInfo_t::KIND_CHARACTER;
  hit.vPosition = c->GetPosition() + hkvVec3(0, 0, 100);
  hit.pHitObject = m;
  hit.dwExtra = 7;
  c->OnCollision(&hit);
  ASSERT_EQ(owner->Count(20), 1);
  const DRExplodeInfo_t& e = owner->m_Msgs.back().explode;
  EXPECT_TRUE(e.vDirection.isZero());
  EXPECT_EQ(e.pObject, m);
  EXPECT_EQ(e.dwExtra, 7u);
  EXPECT_EQ(c->GetVisibleBitmask(), 0u);
  // Sideways the direction is flat and of unit length.
  hit.vPosition = c->GetPosition() + hkvVec3(30, 40, 100);
  c->OnCollision(&hit);
  EXPECT_TRUE(owner->m_Msgs.back().explode.vDirection.isEqual(hkvVec3(0.6f, 0.8f, 0), 1e-5f));
}

// ---------------------------------------------------------------- set-up

TEST_F(Chains, LinksFollowTheLinkCount) {
  const float most = (float)AttackJudgmentTrigger::MAX_LINK_COUNT;
  struct { float count; int links; bool refused; } cases[] = {
      {2.5f, 3, false}, {3.0f, 3, false}, {0.0f, 0, false}, {-1.0f, 0, false}, {NAN, 0, true}, {INFINITY, 0, true},
      {most, AttackJudgmentTrigger::MAX_LINK_COUNT, false}, {most + 0.5f, 0, true}, {1e30f, 0, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.count);
    Vision::Error.ClearRecords();
    ChainLightning* c = Chain(Trigger(0, k.count, 0), nullptr, false);
    EXPECT_EQ(c->GetChainEffectCount(), k.links);
    int lines = 0;
    for (const std::string& line : Vision::Error.GetSystemMessages()) lines += line.find("link count") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, k.refused ? 1 : 0);
    c->Remove();
  }
  // A second trigger appends to the links there are.
  ChainLightning* c = Chain(Trigger(0, 2, 0), nullptr, false);
  AttackJudgmentTrigger t = Trigger(1, 1, 0);
  c->SetActionEvent(&t);
  EXPECT_EQ(c->GetChainEffectCount(), 3);
  EXPECT_EQ(c->GetTrigger()->m_iChainMode, 1);
}

TEST_F(Chains, FiringMakesTheLinkEffects) {
  RuleMover* owner = Mover(hkvVec3(100, 0, 0), 1);
  ChainLightning* c = Chain(Trigger(0, 3, 0), owner, false);
  c->SetParticle("Particles\\Forever.xml");
  c->SetLaser("Particles\\Forever.xml", "");
  EXPECT_EQ(c->GetLaserFile(), c->GetSecondLaserFile());  // an empty second name takes the first
  c->SetLaser("Particles\\Forever.xml", "Particles\\Loop.xml");
  EXPECT_NE(c->GetLaserFile(), c->GetSecondLaserFile());
  c->SetContinuity("Particles\\Beam.xml", nullptr);
  EXPECT_TRUE(c->GetSecondContinuityParticle().IsEmpty());
  c->SetMeshInfo("Mover\\Boxy");
  c->InitChainLight();
  c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
  // The placing of the links is heard: the host may let go of the links or their effects there.
  const auto linksGone = [&] {
    for (int i = 0; i < 3; ++i)
      if (!c->GetChainEffect(i)) return true;
    return false;
  };
  QV_SKIP_IF_GONE(linksGone());
  for (int i = 0; i < 3; ++i) {
    SChainEffect* link = c->GetChainEffect(i);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->particle, nullptr);
    ASSERT_NE(link->laser, nullptr);
    EXPECT_EQ(link->laser->GetSourceEffect(), i == 0 ? c->GetLaserFile() : c->GetSecondLaserFile());
    EXPECT_EQ(link->continuity, nullptr);  // both row names are needed
    ASSERT_NE(link->mesh.Get(), nullptr);
    EXPECT_EQ(link->mesh.Get()->GetLightInfluenceBitMask(), 1u);  // lit by the first light group only
    EXPECT_FALSE(link->mesh.Get()->GetCastShadows());
    EXPECT_TRUE(link->head.isEqual(owner->GetPosition(), 1e-5f));
  }
  EXPECT_EQ(c->GetChainEffect(3), nullptr);
  ASSERT_NE(c->GetLight(), nullptr);
  EXPECT_EQ(c->GetLight()->GetParent(), c);
  EXPECT_TRUE(c->IsVisible());
  EXPECT_TRUE(c->GetThinkFunctionStatus());
  EXPECT_EQ(c->GetEntityFlags() & ChainLightning::CHAIN_ENTITY_FLAG, ChainLightning::CHAIN_ENTITY_FLAG);

  // With both row names the rows are made, hidden.
  c->SetContinuity("Particles\\Beam.xml", "Particles\\Dot.xml");
  QV_SKIP_IF_GONE(linksGone());
  c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
  QV_SKIP_IF_GONE(linksGone());
  for (int i = 0; i < 3; ++i) {
    ContinuityObject* row = c->GetChainEffect(i)->continuity.GetPtr();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetParticleFileName(), i == 0 ? "Particles\\Beam.xml" : "Particles\\Dot.xml");
    EXPECT_EQ(row->GetVisibleBitmask(), 0u);
  }
  // No particle file: the links' particles go.
  VisParticleEffectPtr first = c->GetChainEffect(0)->particle;
  ASSERT_NE(first, nullptr);
  c->SetParticle(nullptr);
  QV_SKIP_IF_GONE(linksGone());
  EXPECT_EQ(c->GetChainEffect(0)->particle, nullptr);
  EXPECT_TRUE(first->IsDisposed());
  // The chain's end takes its meshes, effects and rows with it.
  VisBaseEntityWeakRef mesh = c->GetChainEffect(0)->mesh;
  c->Remove();
  Frame();
  EXPECT_EQ(mesh.Get(), nullptr);
  EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.GetCallbackCount(), 0);
}

TEST_F(Chains, PlacingALinkStretchesItsLaser) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner, false);
  c->SetParticle("Particles\\Forever.xml");
  c->SetLaser("Particles\\Forever.xml", nullptr);
  c->Fire(hkvVec3(), hkvVec3(0, -1, 0), owner);
  SChainEffect* link = c->GetChainEffect(0);
  ASSERT_NE(link, nullptr);
  c->UpdateChainEffectPos(link, hkvVec3(0, 300, 50), hkvVec3(0, 0, 50), 0xFFFFFFFFu);
  // The placing is heard: the host may let go of the chain's links or effects there.
  QV_SKIP_IF_GONE(c->GetChainEffect(0) != link || !link->laser || !link->particle);
  EXPECT_FLOAT_EQ(link->laser->GetParticleLen(), 300.0f);
  EXPECT_TRUE(link->laser->GetPosition().isEqual(hkvVec3(0, 0, 50), 1e-4f));
  EXPECT_TRUE(link->particle->GetPosition().isEqual(hkvVec3(0, 300, 50), 1e-4f));
  EXPECT_NEAR(link->laser->GetOrientation().x, 180.0f, 1e-3f);  // the look along +y is yaw 90, turned by 90
  EXPECT_TRUE(link->laser->IsVisible());
  c->UpdateChainEffectPos(link, hkvVec3(0, 300, 50), hkvVec3(0, 0, 50), 0);
  QV_SKIP_IF_GONE(c->GetChainEffect(0) != link || !link->laser || !link->particle);
  EXPECT_FALSE(link->laser->IsVisible());
  EXPECT_FALSE(link->particle->IsVisible());
}

TEST_F(Chains, TriggerRotationTurnsTheMesh) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  AttackJudgmentTrigger t = Trigger(0, 1, 0);
  t.m_sRotationKind = 3;
  t.m_fRotationSpeed = 90.0f;
  t.m_byTurnMesh = 1;
  ChainLightning* c = Chain(t, owner, false);
  c->SetMeshInfo("Mover\\Boxy");
  SChainEffect* link = c->GetChainEffect(0);
  QV_SKIP_IF_GONE(!link);  // the mesh's making is heard: the host may release the links there
  for (int i = 0; i < 10; ++i) c->ApplyTriggerRotationValue(link, hkvVec3(1, 0, 0), 0.1f);
  EXPECT_NEAR(link->rotation[0], -90.0f, 1e-3f);
  EXPECT_EQ(link->rotation[1], 0.0f);
}

// ---------------------------------------------------------------- targets per mode

TEST_F(Chains, ModeZeroSeeksTheNextTargetFromTheLastHit) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(600, 0, 0), 3);
  VTestHandle<RuleMover> c3 = Mover(hkvVec3(-350, 0, 0), 4);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 3, 0), owner);
  Frame();  // a is sought, reached at once and hit
  QV_SKIP_IF_TAKEN(owner, a, b, c3, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a}));
  EXPECT_EQ(Entries(c->m_ChainedEntities), (V{a}));
  Frame();  // from a the nearest is b, though c3 is nearer the owner
  QV_SKIP_IF_TAKEN(owner, a, b, c3, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a, b}));
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, b, c3, c);
  EXPECT_EQ(Entries(c->m_ChainedEntities), (V{a, b, c3}));
  EXPECT_EQ(c->m_iHitCount, 3);
  ASSERT_EQ(owner->Count(20), 3);
  Frames(3);
  QV_SKIP_IF_TAKEN(owner, c);
  EXPECT_EQ(owner->Count(20), 3);  // the link count is reached
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 3);
}

TEST_F(Chains, ModeTwoSeeksEveryTargetFromTheOwnerAtOnce) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(600, 0, 0), 3);
  VTestHandle<RuleMover> c3 = Mover(hkvVec3(-350, 0, 0), 4);
  Mover(hkvVec3(-700, 0, 0), 5);
  VTestHandle<ChainLightning> c = Chain(Trigger(2, 3, 1000.0f), owner);
  Frame();
  QV_SKIP_IF_TAKEN(a, b, c3, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a, c3, b}));
  EXPECT_EQ(c->m_iHitCount, 0);  // the links are on their way
}

TEST_F(Chains, ModeOneSeeksTheRestAfterTheFirstHit) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(600, 0, 0), 3);
  VTestHandle<RuleMover> c3 = Mover(hkvVec3(-350, 0, 0), 4);
  VTestHandle<ChainLightning> c = Chain(Trigger(1, 3, 0), owner);
  Frame();
  QV_SKIP_IF_TAKEN(a, b, c3, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a}));
  Frame();  // both others at once, from the first target
  QV_SKIP_IF_TAKEN(a, b, c3, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{a, b, c3}));
  Frame();
  QV_SKIP_IF_TAKEN(owner, c);
  EXPECT_EQ(c->m_iHitCount, 3);
}

TEST_F(Chains, OtherModesSeekNothing) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(7, 3, 0), owner);
  Frames(3);
  QV_SKIP_IF_TAKEN(owner, c);
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  c->m_bChainingOn = 0;
  AttackJudgmentTrigger t = Trigger(0, 3, 0);
  VTestHandle<ChainLightning> off = Chain(t, owner);
  off->m_bChainingOn = 0;
  Frames(3);
  QV_SKIP_IF_TAKEN(off);
  EXPECT_EQ(off->m_TargetedEntities.GetNumEntries(), 0);
}

TEST_F(Chains, CandidatesAreStrictlyBelowTheDistanceLimit) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  AttackJudgmentTrigger t = Trigger(0, 1, 1.0f);
  t.m_fRadius = 20000.0f;
  t.m_fHeight = 2000.0f;
  Mover(hkvVec3(5000, 0, 0), 2);
  ChainLightning* c = Chain(t, owner);
  c->CheckNextTarget();
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  RuleMover* near = Mover(hkvVec3(0, 4999, 500), 3);  // only the horizontal distance counts
  c->CheckNextTarget();
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{near}));
}

TEST_F(Chains, OfTwoAtTheSameDistanceOnlyTheFirstMetIsACandidate) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* first = Mover(hkvVec3(-300, 0, 0), 2);
  RuleMover* second = Mover(hkvVec3(300, 0, 0), 3);
  ChainLightning* c = Chain(Trigger(0, 1, 1.0f), owner);
  c->CheckNextTarget();
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{first}));
  // The first refuses the hit: the second was dropped, so nobody is taken.
  c->m_TargetedEntities.Clear();
  first->m_iCanHit = 0;
  c->CheckNextTarget();
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  // Without the tie the second is taken.
  second->SetPosition(hkvVec3(301, 0, 0));
  c->CheckNextTarget();
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{second}));
}

TEST_F(Chains, TheDeadTheRefusedAndTheOwnerAreNoCandidates) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* dead = Mover(hkvVec3(100, 0, 0), 2);
  dead->m_iHP = 0;
  RuleMover* refused = Mover(hkvVec3(200, 0, 0), 3);
  ChainLightning* c = Chain(Trigger(0, 1, 1.0f), owner);
  owner->m_bReacts = false;
  c->CheckNextTarget();
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  owner->m_bReacts = true;
  refused->m_iCanHit = 0;
  c->CheckNextTarget();
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  refused->m_iCanHit = 1;
  c->CheckNextTarget();
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{refused}));
}

TEST_F(Chains, TheFollowUpAreaTakesItsOwnInnerRadius) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  AttackJudgmentTrigger t = Trigger(0, 2, 0);
  t.m_fHeight = 7.0f;
  t.m_fFollowInnerRadius = 5.0f;
  ChainLightning* c = Chain(t, owner);
  QV_SKIP_IF_GONE(!c->GetTrigger());  // the host took the trigger away at a call out of the firing
  const tagATTACK_AREA a = c->MakeFollowUpSearchArea(owner);
  EXPECT_EQ(a.byShape, ATTACK_AREA_CIRCLE);
  EXPECT_EQ(a.fInnerRadius, 5.0f);
  EXPECT_EQ(a.fOuterRadius, 1000.0f);
  EXPECT_EQ(a.fTopZ, 1000.0f);
  EXPECT_EQ(a.fBottomZ, -1000.0f);
  const tagATTACK_AREA f = c->MakeFirstSearchArea(owner);
  QV_SKIP_IF_GONE(!c->GetTrigger());  // taken away by the owner's moving yaw
  EXPECT_EQ(f.fBottomZ, -100.0f);
  EXPECT_EQ(f.fTopZ, -93.0f);
  EXPECT_EQ(f.fHalfAngle, 180.0f);
}

// A trigger taken away (SetActionEvent(nullptr), which a host may call at any call out)
// leaves every search area empty: an area of nothing, read from no trigger.
TEST_F(Chains, WithoutATriggerEveryAreaIsEmpty) {
  RuleMover* owner = Mover(hkvVec3(10, 20, 30), 1);
  AttackJudgmentTrigger t = Trigger(0, 2, 0);
  t.m_fFollowInnerRadius = 5.0f;
  t.m_fExplosionRadius = 50.0f;
  ChainLightning* c = Chain(t, owner, false);
  c->SetActionEvent(nullptr);
  QV_SKIP_IF_GONE(c->GetTrigger());  // the host gave it another at a call out
  const tagATTACK_AREA areas[] = {c->MakeFirstSearchArea(owner), c->MakeFollowUpSearchArea(owner),
                                  c->MakeHeadHitArea(hkvVec3(1, 2, 3)), c->MakeExplosionArea(hkvVec3(1, 2, 3), 90.0f)};
  for (const tagATTACK_AREA& a : areas) {
    EXPECT_EQ(a.byShape, ATTACK_AREA_SECTOR);
    EXPECT_EQ(a.fOuterRadius, 0.0f);
    EXPECT_EQ(a.fInnerRadius, 0.0f);
    EXPECT_EQ(a.fTopZ, 0.0f);
    EXPECT_EQ(a.fBottomZ, 0.0f);
    EXPECT_EQ(a.fCenterX, 0.0f);
  }
}

// ---------------------------------------------------------------- running links

TEST_F(Chains, ALinkRunsAtItsSpeedAndHitsOnArrival) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 1, 1000.0f), owner);
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, c);
  QV_SKIP_IF_GONE(!c->GetChainEffect(0));
  EXPECT_NEAR((c->GetChainEffect(0)->head - c->GetPosition()).getLength(), 100.0f, 1e-3f);
  EXPECT_EQ(c->m_iHitCount, 0);
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, c);
  EXPECT_EQ(c->m_iHitCount, 0);
  Frame();  // 300 away (316 to the landing point): the head is within 50
  QV_SKIP_IF_TAKEN(owner, a, c);
  EXPECT_EQ(c->m_iHitCount, 1);
  ASSERT_EQ(owner->Count(20), 1);
  const DRExplodeInfo_t e = LastExplosion(owner);
  EXPECT_EQ(e.pObject, a);
  EXPECT_TRUE(e.vPosition.isEqual(hkvVec3(300, 0, 85), 1e-3f));  // half the capsule up
  EXPECT_EQ(e.dwExtra, 0u);
  // Arrived, the link is drawn from its source to the target.
  Frame();
  QV_SKIP_IF_TAKEN(owner, c);
  QV_SKIP_IF_GONE(!c->GetChainEffect(0));
  EXPECT_TRUE(c->GetChainEffect(0)->head.isValid());
  EXPECT_EQ(owner->Count(20), 1);
}

// A host that resets the chain while it hears of a hit (the owner's explosion message)
// gets a chain as made: the hit is not appended to it, its count stays 0, and the links
// after the one that hit seek nothing in that frame.
TEST_F(Chains, AChainResetWhileItsHitIsHeardStartsAnew) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(2, 2, 0), owner);
  VTestHandle<RuleMover> b = Mover(hkvVec3(0, 400, 0), 3);
  int resets = 0;
  owner->m_OnMessage = [&](int id) {
    if (id == 20 && !resets++) c->ResetChain();
  };
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, b, c);
  owner->m_OnMessage = nullptr;
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(owner->Count(20), 1);
  EXPECT_EQ(c->m_iHitCount, 0);
  EXPECT_EQ(Entries(c->m_ChainedEntities), V{});
  EXPECT_EQ(Entries(c->m_TargetedEntities), V{});
  EXPECT_EQ(c->GetOwner(), nullptr);
  (void)a;
  (void)b;
}

TEST_F(Chains, SpeedZeroReachesAndHitsInTheFirstTick) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(2, 2, 0), owner);
  VTestHandle<RuleMover> b = Mover(hkvVec3(0, 400, 0), 3);
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, b, c);
  EXPECT_EQ(Entries(c->m_ChainedEntities), (V{a, b}));
  EXPECT_EQ(owner->Count(20), 2);
}

TEST_F(Chains, WaitingLinksHideAtTheLastTargetsHead) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 2, 0), owner, false);
  c->SetParticle("Particles\\Forever.xml");
  c->Fire(hkvVec3(), hkvVec3(), owner);
  Mover(hkvVec3(5000, 0, 0), 3);  // out of reach: the second link waits
  Frame();
  QV_SKIP_IF_TAKEN(owner, c);
  QV_SKIP_IF_GONE(!c->GetChainEffect(0) || !c->GetChainEffect(1));
  VisParticleEffect_cl* waiting = c->GetChainEffect(1)->particle;
  EXPECT_FALSE(waiting->IsVisible());
  EXPECT_TRUE(waiting->GetPosition().isEqual(c->GetChainEffect(0)->head, 1e-4f));
  EXPECT_TRUE(c->GetChainEffect(0)->particle->IsVisible());
}

TEST_F(Chains, TheStraightLinkRunsAheadOfTheOwner) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 2, 1000.0f), owner, false);
  c->SetParticle("Particles\\Forever.xml");
  c->Fire(hkvVec3(), hkvVec3(), owner);
  c->m_bStraightMode = true;
  Frame();
  QV_SKIP_IF_TAKEN(owner, c);
  QV_SKIP_IF_GONE(!c->GetChainEffect(0) || !c->GetChainEffect(1));
  // k x speed = 500 exceeds the reach of 1000: the end is 1000 ahead; a step of 100 jumps there.
  const hkvVec3 start = owner->GetPosition() + hkvVec3(0, 0, 85);
  const hkvVec3 forward = c->MakeFirstSearchArea(owner).fDirY < 0 ? hkvVec3(0, -1, 0) : hkvVec3(0, 1, 0);
  EXPECT_TRUE(c->GetChainEffect(0)->head.isEqual(start + forward * 500.0f, 1e-2f));
  EXPECT_TRUE(c->GetChainEffect(0)->particle->IsVisible());
  EXPECT_FALSE(c->GetChainEffect(1)->particle->IsVisible());
  EXPECT_EQ(owner->Count(20), 0);
}

// ---------------------------------------------------------------- hits in the editor

TEST_F(Chains, InTheEditorAHitGoesToTheObjectHit) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  RuleMover* m = Mover(hkvVec3(300, 0, 0), 2);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner);
  const EditorScope editor(true);
  DRCollideInfo_t hit;
  hit.pHitObject = m;
  hit.pSource = c;
  c->OnCollision(&hit);
  EXPECT_EQ(m->Count(20), 1);
  EXPECT_EQ(owner->Count(20), 0);
  hit.pHitObject = owner;  // nor to the owner, nor to the source
  c->OnCollision(&hit);
  hit.pHitObject = c;
  c->OnCollision(&hit);
  EXPECT_EQ(owner->Count(20), 0);
  EXPECT_EQ(m->Count(20), 1);
}

TEST_F(Chains, AWallHitIsAnExplosion) {
  RuleMover* owner = Mover(hkvVec3(), 1);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner);
  hkvVec3 at(10, 20, 30);
  c->HitWall(at);
  ASSERT_EQ(owner->Count(20), 1);
  EXPECT_TRUE(owner->m_Msgs.back().explode.vPosition.isEqual(at, 1e-5f));
  EXPECT_EQ(owner->m_Msgs.back().explode.pObject, c);
}

// ---------------------------------------------------------------- explosions

TEST_F(Chains, ExplosionSideRules) {
  RuleMover* owner = Mover(hkvVec3(), 1, 1);
  RuleMover* friendly = Mover(hkvVec3(100, 0, 0), 2, 1);
  RuleMover* enemy = Mover(hkvVec3(-100, 0, 0), 3, 2);
  struct { int rule; V caught; } cases[] = {
      {0, {friendly, enemy}}, {1, {owner}}, {2, {friendly}}, {3, {owner, friendly}}, {4, {enemy}}, {5, {owner, friendly}}, {6, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rule);
    AttackJudgmentTrigger t = Trigger(0, 1, 0);
    t.m_wExplosionSideRule = (uint16_t)k.rule;
    ChainLightning* c = Chain(t, owner);
    EXPECT_EQ(c->CheckExplode(c->GetPosition(), 0.0f), !k.caught.empty());
    EXPECT_EQ(Entries(c->m_ExplodeEntities), k.caught);
    EXPECT_EQ(c->m_ExplodeResults.size(), k.caught.size());
  }
}

TEST_F(Chains, TheExplosionCatchesOnlyWithinItsRadius) {
  RuleMover* owner = Mover(hkvVec3(), 1, 1);
  RuleMover* near = Mover(hkvVec3(450, 0, 0), 2, 2);  // its cylinder reaches 430 < 500
  Mover(hkvVec3(560, 0, 0), 3, 2);
  ChainLightning* c = Chain(Trigger(0, 1, 0), owner);
  EXPECT_TRUE(c->CheckExplode(c->GetPosition(), 0.0f));
  EXPECT_EQ(Entries(c->m_ExplodeEntities), (V{near}));
}

TEST_F(Chains, ABadExplosionBoxLeavesTheListAsItWas) {
  RuleMover* owner = Mover(hkvVec3(), 1, 1);
  RuleMover* enemy = Mover(hkvVec3(100, 0, 0), 2, 2);
  AttackJudgmentTrigger t = Trigger(0, 1, 0);
  ChainLightning* c = Chain(t, owner);
  ASSERT_TRUE(c->CheckExplode(c->GetPosition(), 0.0f));
  for (float r : {-10.0f, 0.0f, NAN}) {
    SCOPED_TRACE(r);
    AttackJudgmentTrigger bad = t;
    bad.m_fExplosionRadius = r;
    ChainLightning* other = Chain(bad, owner);
    other->m_ExplodeEntities.AppendEntry(enemy);
    other->m_ExplodeResults.push_back(4);
    EXPECT_FALSE(other->CheckExplode(hkvVec3(), 0.0f));
    EXPECT_EQ(Entries(other->m_ExplodeEntities), (V{enemy}));
    EXPECT_EQ(other->m_ExplodeResults, std::vector<uint8_t>{4});
  }
  EXPECT_FALSE(c->CheckExplode(hkvVec3(NAN, 0, 0), 0.0f));
}

// ---------------------------------------------------------------- characters that go

TEST_F(Chains, ADeletedCharacterLeavesEveryList) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1, 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2, 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(-300, 0, 0), 3, 2);
  VTestHandle<ChainLightning> c = Chain(Trigger(2, 2, 0), owner);
  Frame();
  QV_SKIP_IF_TAKEN(owner, a, b, c);
  ASSERT_EQ(Entries(c->m_ChainedEntities), (V{a, b}));
  ASSERT_TRUE(c->CheckExplode(c->GetPosition(), 0.0f));
  ASSERT_EQ(Entries(c->m_ExplodeEntities), (V{a, b}));
  c->m_ExplodeResults = {7, 9};
  m_pManager->RemoveEntity(a);
  Frame();
  QV_SKIP_IF_TAKEN(owner, b, c);
  EXPECT_EQ(Entries(c->m_TargetedEntities), (V{b}));
  EXPECT_EQ(Entries(c->m_ChainedEntities), (V{b}));
  EXPECT_EQ(Entries(c->m_ExplodeEntities), (V{b}));
  EXPECT_EQ(c->m_ExplodeResults, std::vector<uint8_t>{9});
  // The owner goes: the chain forgets it and its sound, and tells nobody any more.
  VisBaseEntityWeakRef held = c;
  m_pManager->RemoveEntity(owner);
  Frame();
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(c->GetSoundObject(), nullptr);
  Frames(3);
  EXPECT_NE(held.Get(), nullptr);
}

TEST_F(Chains, ACharacterDisposedWithoutNoticeLeavesTheTargetLists) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1, 1);
  auto* stranger = Make<RuleMover>("RuleMover", hkvVec3(300, 0, 0));
  VTestHandle<ChainLightning> c = Chain(Trigger(3, 2, 0), owner);
  c->AddTarget(stranger);
  c->m_ChainedEntities.AppendEntry(stranger);
  stranger->VisBaseEntity_cl::Remove();
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
  EXPECT_EQ(c->m_ChainedEntities.GetNumEntries(), 0);
}
}  // namespace

// ---------------------------------------------------------------- a host's chain

namespace {
// A host's chain: its link operations run the host's action once, then the chain's own.
class HookedChain : public ChainLightning {
 public:
  void UpdateParticleRotation(hkvVec3 direction, VSmartPtr<VisParticleEffect_cl> effect) override {
    Act();
    ChainLightning::UpdateParticleRotation(direction, effect);
  }
  void UpdateChainEffectPos(SChainEffect* link, hkvVec3 head, hkvVec3 start, unsigned int visibleMask) override {
    Act();
    ChainLightning::UpdateChainEffectPos(link, head, start, visibleMask);
  }
  void Act() {
    if (auto once = std::move(m_OnLinkOperation)) once();
  }
  std::function<void()> m_OnLinkOperation;
  V_DECLARE_DYNCREATE(HookedChain)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(HookedChain, ChainLightning, &Vision::GetEngineModule())

// The chain's walks over its links call its link operations, which a host's chain may
// override: the override may release the links, append links or give the chain another
// trigger. Each walk touches only the links still listed at their turn; links appended
// meanwhile wait for the next walk.
TEST_F(Chains, TheWalksOverTheLinksSurviveWhatAHostsLinkOperationsDo) {
  enum class Walk { FIRE, RUNNING_LINKS, STRAIGHT_LINK };
  enum class Act { LINKS_RELEASED, LINKS_APPENDED, TRIGGER_REPLACED };
  const char* walkNames[] = {"the fire", "the running links", "the straight link"};
  const char* actNames[] = {"the links released", "links appended", "the trigger replaced"};
  for (Walk w : {Walk::FIRE, Walk::RUNNING_LINKS, Walk::STRAIGHT_LINK})
    for (Act a : {Act::LINKS_RELEASED, Act::LINKS_APPENDED, Act::TRIGGER_REPLACED}) {
      SCOPED_TRACE(std::string(walkNames[(int)w]) + ", " + actNames[(int)a]);
      RuleMover* owner = Mover(hkvVec3(), 1);
      RuleMover* target = Mover(hkvVec3(300, 0, 0), 2);
      auto* c = Make<HookedChain>("HookedChain", owner->GetPosition());
      AttackJudgmentTrigger t = Trigger(2, 3, 100.0f);
      c->SetActionEvent(&t);
      c->SetParticle("Particles\\Forever.xml");
      AttackJudgmentTrigger more = Trigger(2, 40, 100.0f);
      bool acted = false;
      auto act = [&] {
        acted = true;
        switch (a) {
          case Act::LINKS_RELEASED: c->ReleaseAllChainEffect(); break;
          case Act::LINKS_APPENDED: c->SetActionEvent(&more); break;
          case Act::TRIGGER_REPLACED: c->SetActionEvent(nullptr); break;
        }
      };
      if (w == Walk::FIRE) c->m_OnLinkOperation = act;
      c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
      if (w == Walk::STRAIGHT_LINK) c->m_bStraightMode = true;
      if (w != Walk::FIRE) {
        if (w == Walk::STRAIGHT_LINK) target->Remove();  // nobody to chain to: the straight link runs
        c->m_OnLinkOperation = act;
        c->Tick(0.1f);
      }
      EXPECT_TRUE(acted);
      // The links that were listed and still are hold what the walk gave them; the others nothing.
      int withParticle = 0;
      for (int i = 0; i < c->GetChainEffectCount(); ++i) withParticle += c->GetChainEffect(i)->particle ? 1 : 0;
      switch (a) {
        case Act::LINKS_RELEASED: EXPECT_EQ(c->GetChainEffectCount(), 0); break;
        case Act::LINKS_APPENDED:
          EXPECT_EQ(c->GetChainEffectCount(), 43);
          EXPECT_EQ(withParticle, 3);
          break;
        case Act::TRIGGER_REPLACED:
          EXPECT_EQ(c->GetChainEffectCount(), 3);
          EXPECT_EQ(c->GetTrigger(), nullptr);
          break;
      }
      c->Remove();
      owner->Remove();
      if (!target->IsDisposing()) target->Remove();
      Frame();
    }
}

// Making a link's head particle, laser or mesh anew calls out: the former effect's disposal
// is heard by its components, and a model that does not load warns. A host there may
// release every link of the chain. A link released so gets no new effect or mesh, and once
// the chain is gone nothing of it is left in the game: no effect, no mesh entity.
TEST_F(Chains, ALinkReleasedWhileItsEffectIsMadeAnewGetsNone) {
  TempDir dir;
  {
    std::ofstream out(dir.File("Broken.model"), std::ios::binary);
    out << "<model><surface";  // not well-formed: its load warns
  }
  VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
  using Release = std::function<void()>;
  // The first link's particle or laser, with a host's component that releases on leaving it.
  const auto hear = [](VisParticleEffect_cl* former, const Release& release) {
    ASSERT_NE(former, nullptr);
    former->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(release)));
  };
  struct Case {
    const char* name;
    std::function<void(ChainLightning*, RuleMover*, const Release&)> remake;
  } cases[] = {
      {"the chain fired again",
       [&](ChainLightning* c, RuleMover* owner, const Release& release) {
         hear(c->GetChainEffect(0)->particle.GetPtr(), release);
         c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
       }},
      {"the head particles made again",
       [&](ChainLightning* c, RuleMover*, const Release& release) {
         hear(c->GetChainEffect(0)->particle.GetPtr(), release);
         c->CreateAllParticleEffect();
       }},
      {"the lasers made again",
       [&](ChainLightning* c, RuleMover*, const Release& release) {
         hear(c->GetChainEffect(0)->laser.GetPtr(), release);
         c->CreateAllLaserEffect();
       }},
      {"the meshes made again of a model that warns",
       [](ChainLightning* c, RuleMover*, const Release& release) {
         WarningAction host(release);
         c->SetMeshInfo("Broken");
       }},
  };
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int effectsBefore = effects.GetEffectCount();
    const int entitiesBefore = Vision::Game.GetEntityCount();
    RuleMover* owner = Mover(hkvVec3(100, 0, 0), 1);
    ChainLightning* c = Chain(Trigger(0, 3, 0), owner, false);
    c->SetParticle("Particles\\Forever.xml");
    c->SetLaser("Particles\\Forever.xml", "");
    c->SetMeshInfo("Mover\\Boxy");
    c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
    ASSERT_EQ(c->GetChainEffectCount(), 3);
    // The releases heard, shared with the host's component: it releases only while its case
    // runs (a host's exception may end the case before the effect it hears goes).
    const auto heard = std::make_shared<Asked>();
    const Disarm disarm{heard};
    k.remake(c, owner, [heard, chain = VWeakRef<ChainLightning>(c)] {
      if (!heard->armed) return;
      ++heard->asked;
      if (ChainLightning* held = chain.Get()) held->ReleaseAllChainEffect();
    });
    EXPECT_EQ(heard->asked, 1);
    EXPECT_EQ(c->GetChainEffectCount(), 0);
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
    c->Remove();
    owner->Remove();
    Frame();
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
    EXPECT_EQ(Vision::Game.GetEntityCount(), entitiesBefore);
  }
}

// Placing a link moves and turns its head particle, its mesh and its laser, which what they
// carry hears. A host there may release the chain's links, fire the chain again (the lasers
// made anew) or take the lasers away (SetLaser(nullptr)): the placing goes on only with the
// effects the link still has, and once the chain is gone nothing of it is left in the game.
TEST_F(Chains, ALinksEffectsTakenAwayWhileItIsPlacedAreTouchedNoMore) {
  enum class Hooked { PARTICLE, MESH, LASER };
  enum class Act { LINKS_RELEASED, FIRED_AGAIN, LASERS_TAKEN };
  const char* hookedNames[] = {"the head particle's move", "the mesh's move", "the laser's turn"};
  const char* actNames[] = {"the links released", "the chain fired again", "the lasers taken"};
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (Hooked h : {Hooked::PARTICLE, Hooked::MESH, Hooked::LASER})
    for (Act a : {Act::LINKS_RELEASED, Act::FIRED_AGAIN, Act::LASERS_TAKEN}) {
      SCOPED_TRACE(std::string(hookedNames[(int)h]) + ", " + actNames[(int)a]);
      const int effectsBefore = effects.GetEffectCount();
      const int entitiesBefore = Vision::Game.GetEntityCount();
      VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
      VTestHandle<RuleMover> target = Mover(hkvVec3(300, 0, 0), 2);
      VTestHandle<ChainLightning> c = Chain(Trigger(2, 1, 100.0f), owner, false);
      c->SetParticle("Particles\\Forever.xml");
      c->SetLaser("Particles\\Forever.xml", nullptr);
      c->SetMeshInfo("Mover\\Boxy");
      c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
      Frame();  // the target is sought
      QV_SKIP_IF_TAKEN(c, owner, target);
      SChainEffect* link = c->GetChainEffect(0);
      ASSERT_NE(link, nullptr);
      VisObject3D_cl* hooked = h == Hooked::PARTICLE ? (VisObject3D_cl*)link->particle.GetPtr()
                               : h == Hooked::MESH   ? (VisObject3D_cl*)link->mesh.Get()
                                                     : (VisObject3D_cl*)link->laser.GetPtr();
      ASSERT_NE(hooked, nullptr);
      // Held until its owner has it: a host's exception as it joins leaves nothing behind.
      const VSmartPtr<MoveHook> hook = new MoveHook();
      hooked->AddComponent(hook);
      // The hook acts only while its case runs (a host's exception may end it before the move).
      struct Disarm {
        VSmartPtr<MoveHook> m_spHook;
        ~Disarm() { m_spHook->m_OnMove = nullptr; }
      } const disarm{hook};
      // Held weakly, as the host holds it: the laser the host takes away is freed there.
      const VWeakRef<VisParticleEffect_cl> former = link->laser.GetPtr();
      bool acted = false;
      hook->m_OnMove = [&] {
        acted = true;
        switch (a) {
          case Act::LINKS_RELEASED: c->ReleaseAllChainEffect(); break;
          case Act::FIRED_AGAIN: c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner); break;
          case Act::LASERS_TAKEN: c->SetLaser(nullptr, nullptr); break;
        }
      };
      c->Tick(0.1f);
      EXPECT_TRUE(acted);
      EXPECT_EQ(former.Get(), nullptr);  // every action disposes of the former laser
      if (a == Act::LINKS_RELEASED) {
        EXPECT_EQ(c->GetChainEffectCount(), 0);
      } else {
        const SChainEffect* first = c->GetChainEffect(0);
        QV_SKIP_IF_GONE(!first);  // the host released the links as well
        if (a == Act::FIRED_AGAIN) {
          EXPECT_NE(first->laser, nullptr);
        } else {
          EXPECT_EQ(first->laser, nullptr);
        }
      }
      c->Remove();
      owner->Remove();
      target->Remove();
      Frame();
      EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
      EXPECT_EQ(Vision::Game.GetEntityCount(), entitiesBefore);
    }
}

// The owner hears the chain's tick message (19) before the links run. A handler that takes
// the chain's trigger there (SetActionEvent(nullptr)) stops the links: neither the running
// links nor the straight link move, and the chain ticks on without a trigger.
TEST_F(Chains, ATriggerTakenAtTheTickMessageRunsNoLink) {
  for (bool straight : {false, true}) {
    SCOPED_TRACE(straight ? "the straight link" : "the running links");
    VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
    VTestHandle<RuleMover> target = Mover(hkvVec3(300, 0, 0), 2);
    VTestHandle<ChainLightning> c = Chain(Trigger(2, 1, 100.0f), owner, false);
    c->SetParticle("Particles\\Forever.xml");
    c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
    if (straight) {
      c->m_bStraightMode = true;
      target->Remove();  // nobody to chain to: the straight link runs
    } else {
      Frame();  // the target is sought
      QV_SKIP_IF_TAKEN(c, owner, target);
      ASSERT_EQ(c->m_TargetedEntities.GetNumEntries(), 1);
    }
    QV_SKIP_IF_TAKEN(c, owner, target);
    QV_SKIP_IF_GONE(!c->GetChainEffect(0));
    const hkvVec3 head = c->GetChainEffect(0)->head;
    const int tickEnds = owner->Count(VChainBase_cl::MSG_CHAIN_TICK_END);
    owner->m_OnMessage = [c](int id) {
      if (id == VChainBase_cl::MSG_CHAIN_TICK) c->SetActionEvent(nullptr);
    };
    c->Tick(0.1f);
    QV_SKIP_IF_TAKEN(c, owner, target);
    EXPECT_EQ(c->GetTrigger(), nullptr);
    QV_SKIP_IF_GONE(!c->GetChainEffect(0));
    EXPECT_TRUE(c->GetChainEffect(0)->head.isEqual(head, 1e-5f));
    EXPECT_EQ(owner->Count(VChainBase_cl::MSG_CHAIN_TICK_END), tickEnds + 1);
    owner->m_OnMessage = nullptr;
    c->Remove();
    owner->Remove();
    if (!target->IsDisposing()) target->Remove();
    Frame();
  }
}

// A link's mesh of a model that does not load warns. A host that makes the chain's meshes
// anew there (SetMeshInfo) gets one mesh per link: the mesh made for the link meanwhile goes,
// and once the chain is gone no mesh of it is left in the game, nor counted as left by its
// maker when every entity goes.
TEST_F(Chains, MeshesMadeAnewAtAMeshsWarningLeaveNoneBehind) {
  TempDir dir;
  {
    std::ofstream out(dir.File("Broken.model"), std::ios::binary);
    out << "<model><surface";  // not well-formed: its load warns
  }
  VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
  // The entities in the game that nobody removed.
  const auto inGame = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  const int entitiesBefore = inGame();
  const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
  VTestHandle<RuleMover> owner = Mover(hkvVec3(100, 0, 0), 1);
  VTestHandle<ChainLightning> c = Chain(Trigger(0, 3, 0), owner, false);
  {
    WarningAction host([c] { c->SetMeshInfo("Mover\\Boxy"); });
    c->SetMeshInfo("Broken");
  }
  int meshes = 0;
  for (int i = 0; i < c->GetChainEffectCount(); ++i) meshes += c->GetChainEffect(i)->mesh.Get() ? 1 : 0;
  EXPECT_EQ(meshes, 3);
  EXPECT_EQ(inGame(), entitiesBefore + 1 + 1 + 3);  // the owner, the chain, its meshes
  c->Remove();
  Frame();
  EXPECT_EQ(inGame(), entitiesBefore + 1);  // the owner
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
}

// A link's particle and laser each carry a host's component that throws as it is taken off.
// Removed and disposed of, the chain's de-init lets go of every link all the same and the
// first exception goes on to the frame's caller (the second is reported as a warning);
// destroyed without its de-init, the chain cannot pass an exception on from its destructor:
// both are reported and every link goes. Either way nothing of the chain is left behind.
TEST_F(Chains, ComponentsThatThrowAsTheLinksGoLeaveNothingBehind) {
  struct Case {
    const char* name;
    bool inGame;  // made in the game and disposed of there; otherwise made and destroyed by the test
    int reported;  // exceptions reported as warnings
  } cases[] = {
      {"removed and disposed of", true, 1},
      {"destroyed without its de-init", false, 2},
  };
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int effectsBefore = effects.GetEffectCount();
    VTestHandle<RuleMover> owner = Mover(hkvVec3(100, 0, 0), 1);
    AttackJudgmentTrigger t = Trigger(0, 1, 0);
    VSmartPtr<ChainLightning> held = k.inGame ? Chain(t, owner, false) : new ChainLightning();
    VTestHandle<ChainLightning> c = held.GetPtr();
    if (!k.inGame) c->SetActionEvent(&t);
    c->SetParticle("Particles\\Forever.xml");
    c->SetLaser("Particles\\Forever.xml", "");
    c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
    ASSERT_EQ(c->GetChainEffectCount(), 1);
    const VisParticleEffectPtr particle = c->GetChainEffect(0)->particle, laser = c->GetChainEffect(0)->laser;
    ASSERT_NE(particle, nullptr);
    ASSERT_NE(laser, nullptr);
    for (VisParticleEffect_cl* e : {particle.GetPtr(), laser.GetPtr()})
      ASSERT_TRUE(e->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([] { throw std::runtime_error("component failed"); }))));
    const VisBaseEntityWeakRef chain(c);
    Vision::Error.ClearRecords();
    held = nullptr;
    if (k.inGame) {
      c->Remove();
      EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
    }
    EXPECT_EQ(chain.Get(), nullptr);
    size_t reported = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) reported += w.find("component failed") != std::string::npos;
    EXPECT_EQ(reported, (size_t)k.reported);
    for (VisParticleEffect_cl* e : {particle.GetPtr(), laser.GetPtr()}) {
      EXPECT_TRUE(e->IsDisposed());
      EXPECT_EQ(e->GetComponentCount(), 0);
      EXPECT_EQ(e->GetRefCount(), 1);  // the test's alone
    }
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.GetCallbackCount(), 0);
    QV_SKIP_IF_TAKEN(owner);
    owner->Remove();
    Frame();
  }
}

#ifdef QV_CALL_OUT_SWEEP
// The host takes the chain's trigger (SetActionEvent(nullptr)) at each call out of its target
// search in turn, its entry included, in every chaining mode: the search reads the trigger no
// more and seeks nothing further.
TEST_F(Chains, ATriggerTakenAtAnyCallOutOfTheTargetSearchIsReadNoMore) {
  // The search acting at the at-th call out (none: 0); answers the calls out it heard.
  const auto search = [this](int mode, int at) {
    VTestHandle<RuleMover> owner = Mover(hkvVec3(), 1);
    VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
    VTestHandle<RuleMover> b = Mover(hkvVec3(600, 0, 0), 3);
    VTestHandle<ChainLightning> c = Chain(Trigger(mode, 3, 0), owner, false);
    int heard = 0;
    {
      ActAtCallOut host(at ? at : INT_MAX, [c](const VCallOutPlace&) {
        if (c) c->SetActionEvent(nullptr);
      });
      c->CheckTarget();
      heard = host.Heard();
    }
    if (at) {
      if (c) EXPECT_EQ(c->GetTrigger(), nullptr);
    }
    for (VisBaseEntity_cl* o : {static_cast<VisBaseEntity_cl*>(c.Get()), static_cast<VisBaseEntity_cl*>(owner.Get()),
                                static_cast<VisBaseEntity_cl*>(a.Get()), static_cast<VisBaseEntity_cl*>(b.Get())})
      if (o) o->Remove();
    Frame();
    return heard;
  };
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const int count = search(mode, 0);
    ASSERT_GT(count, 0);
    for (int at = 1; at <= count; ++at) {
      SCOPED_TRACE(at);
      search(mode, at);
    }
  }
}
#endif

// A chain on its way out makes no parts. Each request that makes link parts or the light
// (the meshes, the chain fired again, the head particles, the lasers, the rows, the light) is
// asked of a chain that has every part: removed (asked by the test before the frame), being
// disposed of (asked by a host's component on a link's laser as the laser comes off), and
// destroyed without its de-init (the same component). The request makes nothing new: each
// link keeps at most the parts it had, the light is the one it had, and once the chain went
// nothing of it is left in the game, nor counted as left by its maker when every entity goes.
TEST_F(Chains, AChainOnItsWayOutMakesNoParts) {
  using Request = std::function<void(ChainLightning*, CMover*)>;
  const struct {
    const char* name;
    Request ask;
  } requests[] = {
      {"SetMeshInfo", [](ChainLightning* c, CMover*) { c->SetMeshInfo("Mover\\Boxy"); }},
      {"Fire", [](ChainLightning* c, CMover* owner) { c->Fire(owner ? owner->GetPosition() : hkvVec3(), hkvVec3(0, -1, 0), owner); }},
      {"CreateAllParticleEffect", [](ChainLightning* c, CMover*) { c->CreateAllParticleEffect(); }},
      {"CreateAllLaserEffect", [](ChainLightning* c, CMover*) { c->CreateAllLaserEffect(); }},
      {"CreateAllContinuityObejct", [](ChainLightning* c, CMover*) { c->CreateAllContinuityObejct(); }},
      {"CreateAllPartsEntities", [](ChainLightning* c, CMover*) { c->CreateAllPartsEntities("Mover\\Boxy.model"); }},
      {"InitChainLight", [](ChainLightning* c, CMover*) { c->InitChainLight(); }},
  };
  enum class Way { REMOVED, DISPOSED, DESTROYED };
  const char* wayNames[] = {"removed", "being disposed of", "destroyed without its de-init"};
  // The parts a chain has now, by address: what a request made anew is not among those before.
  struct Parts {
    std::vector<const void*> all;
    static Parts Of(const ChainLightning* c) {
      Parts p;
      for (int i = 0; i < c->GetChainEffectCount(); ++i) {
        const SChainEffect* link = c->GetChainEffect(i);
        for (const void* part : {(const void*)link->mesh.Get(), (const void*)link->particle.GetPtr(), (const void*)link->laser.GetPtr(),
                                 (const void*)link->continuity.GetPtr()})
          if (part) p.all.push_back(part);
      }
      if (c->GetLight()) p.all.push_back(c->GetLight());
      return p;
    }
    // The parts of now that were not there before.
    int NewSince(const Parts& before) const {
      int n = 0;
      for (const void* part : all) n += std::find(before.all.begin(), before.all.end(), part) == before.all.end() ? 1 : 0;
      return n;
    }
  };
  // The entities in the game that nobody removed.
  const auto inGame = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (Way way : {Way::REMOVED, Way::DISPOSED, Way::DESTROYED})
    for (const auto& r : requests) {
      SCOPED_TRACE(std::string(wayNames[(int)way]) + ", " + r.name);
      const int effectsBefore = effects.GetEffectCount();
      const size_t lightsBefore = VisLightSource_cl::GetAllLights().size();
      const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
      VTestHandle<RuleMover> owner = Mover(hkvVec3(100, 0, 0), 1);
      const int entitiesBefore = inGame();
      AttackJudgmentTrigger t = Trigger(0, 2, 0);
      VSmartPtr<ChainLightning> held = way == Way::DESTROYED ? new ChainLightning() : Chain(t, owner, false);
      VTestHandle<ChainLightning> c = held.GetPtr();
      if (way == Way::DESTROYED) c->SetActionEvent(&t);
      c->SetParticle("Particles\\Forever.xml");
      c->SetLaser("Particles\\Forever.xml", "");
      c->SetContinuity("Particles\\Beam.xml", "Particles\\Dot.xml");
      c->SetMeshInfo("Mover\\Boxy");
      c->InitChainLight();
      c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
      QV_SKIP_IF_TAKEN(owner, c);
      QV_SKIP_IF_GONE(c->GetChainEffectCount() != 2 || !c->GetChainEffect(0)->laser || !c->GetChainEffect(0)->mesh.Get());
      // What the host's request found, shared with the component that asks. The component asks
      // only while the chain goes (its destruction included, where no weak reference answers any
      // more): it is disarmed once the chain went, and when a host's exception ends the case.
      const auto heard = std::make_shared<Asked>();
      const Disarm disarm{heard};
      const auto ask = [heard, request = r.ask, chain = c.Get(), mover = VWeakRef<RuleMover>(owner.Get())] {
        if (!heard->armed) return;
        const Parts before = Parts::Of(chain);
        request(chain, mover.Get());
        heard->made += Parts::Of(chain).NewSince(before);
        ++heard->asked;
      };
      if (way == Way::REMOVED) {
        c->Remove();
        ask();
      } else {
        ASSERT_TRUE(c->GetChainEffect(0)->laser->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
        if (way == Way::DISPOSED) c->Remove();
        held = nullptr;  // destroyed here when it is not in the game
      }
      Frame();
      Frame();
      heard->armed = false;
      EXPECT_EQ(c.Get(), nullptr);
      EXPECT_EQ(heard->asked, 1);
      EXPECT_EQ(heard->made, 0);
      EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
      EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore);
      EXPECT_EQ(inGame(), entitiesBefore);
      QV_SKIP_IF_TAKEN(owner);
      owner->Remove();
      Vision::Game.DisposeAllEntities();
      EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
    }
}
