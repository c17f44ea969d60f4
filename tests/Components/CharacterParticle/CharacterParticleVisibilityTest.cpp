// Extra particles, condition particles, the visibility rules of the component and
// of its character, cut scenes, death, bone and rotation changes.
#include <cmath>
#include <string>

#include "CharacterParticleTestSupport.h"
#include "Components/CharacterParticle/VSequenceConditionParticle_t.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/SweepHostException.h"

namespace {
using CharacterParticleVisibility = CharacterParticleFixture;

bool Shown(const GameParticle_cl* o) { return o && o->GetParticleEffect() != nullptr; }

GameParticleEffect_cl* Glow(const char* file = "Particles\\Forever.xml") {
  auto* p = static_cast<GameParticleEffect_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  p->SetParticleObjectFile(file, false);
  return p;
}

// One object that hides with the character ("hide") and one that does not ("stay").
const std::string kTwoKinds = AnimationOf("B_Run", Timed("hide", 0.1f, -1.0f) + Timed("stay", 0.1f, -1.0f, "hidewhenentityinvisible=\"false\""));
}  // namespace

// ---------------------------------------------------------------- extra particles

TEST_F(CharacterParticleVisibility, ExtraParticlesShowAtTheirTime) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("a", 0.9f, 1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "A_Attack01", false);
  VTestHandle<GameParticleEffect_cl> late = Glow();
  VTestHandle<GameParticleEffect_cl> early = Glow();
  QV_SKIP_IF_TAKEN(m, c, late, early);
  c->RegisterExtraParticle(late, 0.4f, 123.0f);
  c->RegisterExtraParticle(early, 0.4f, 0.0f);
  ASSERT_NE(late->GetParticleHandle(), 0u);  // handed a handle
  EXPECT_EQ(c->GetRegisterdExtraParticle(late->GetParticleHandle()), late);
  EXPECT_EQ(c->FindParticleObject(late->GetParticleHandle()), late);
  EXPECT_EQ(c->FindParticleObject(0), nullptr);
  // Earlier through the think of its owner.
  c->ThinkExternalParticleObject(early, 0.2f);
  EXPECT_FALSE(Shown(early));
  c->ThinkExternalParticleObject(early, 0.45f);
  QV_SKIP_IF_TAKEN(m, c, late, early);
  EXPECT_TRUE(Shown(early));
  while (c->GetLastAnimationTime() < 0.4f) {
    EXPECT_FALSE(Shown(late));
    Frames(1, 0.05f);
    QV_SKIP_IF_TAKEN(c, late);
  }
  EXPECT_TRUE(Shown(late));
  EXPECT_EQ(c->GetExtraEntries().size(), 2u);
  // Unregistered: out of the list and the scene.
  VWeakRef<GameParticle_cl> ref = late;
  c->UnRegisterExtraParticle(late->GetParticleHandle());
  EXPECT_EQ(c->GetExtraEntries().size(), 1u);
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(ref.Get(), nullptr);
  // While the component is hidden nothing is registered.
  c->SetVisible(false);
  const VTestHandle<GameParticleEffect_cl> ignored = Glow();
  QV_SKIP_IF_TAKEN(c, ignored);
  c->RegisterExtraParticle(ignored, 0.0f, 0.0f);
  EXPECT_EQ(c->GetExtraEntries().size(), 1u);
  EXPECT_EQ(ignored->GetParticleHandle(), 0u);
  c->SetVisible(true);
  // A show time that is no number is refused; so is such a far clip distance.
  c->RegisterExtraParticle(ignored, std::nanf(""), 0.0f);  // its log line reaches the host
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetExtraEntries().size(), 1u);
  EXPECT_TRUE(LogHas("show time is not a finite number"));
  c->SetForcedFarClipDist(500.0f);
  c->SetForcedFarClipDist(std::nanf(""));
  EXPECT_EQ(c->GetForcedFarClipDist(), 500.0f);
  c->ResetExtraParticleList();
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->GetExtraEntries().empty());
}

TEST_F(CharacterParticleVisibility, AFinishedExtraParticleIsDropped) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("a", 0.9f, 1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "A_Attack01", false);
  VTestHandle<GameParticleEffect_cl> shot = Glow("Particles\\Timed.xml");
  QV_SKIP_IF_TAKEN(m, c, shot);
  c->RegisterExtraParticle(shot, 0.0f, 0.0f);
  Frames(1);
  QV_SKIP_IF_TAKEN(c, shot);
  ASSERT_TRUE(Shown(shot));
  VWeakRef<GameParticle_cl> ref = shot;
  Frames(40, 0.1f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->GetExtraEntries().empty());
  EXPECT_EQ(ref.Get(), nullptr);
}

// ---------------------------------------------------------------- condition particles

TEST_F(CharacterParticleVisibility, AConditionKeepsItsStartEffectForItsAnimationsOrItsDuration) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("a", 0.9f, 1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  VSequenceConditionParticle_t r;
  r.m_sStartEffectFile = "Particles\\Forever.xml";
  r.m_sEndEffectFile = "Particles\\Timed.xml";
  r.m_sAnimationName[0] = "B_Run";
  r.m_fDuration = 2.0f;
  m->CreateConditionEffect(&r);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(c->GetConditionEntries().size(), 1u);
  VWeakRef<GameParticle_cl> start = c->GetConditionEntries()[0].m_StartEffect;
  VWeakRef<GameParticle_cl> end = c->GetConditionEntries()[0].m_EndEffect;
  ASSERT_NE(start.Get(), nullptr);
  ASSERT_NE(end.Get(), nullptr);
  EXPECT_TRUE(Shown(start.Get()));
  EXPECT_FALSE(Shown(end.Get()));
  EXPECT_EQ(start->GetAnchorEntity(), m);
  EXPECT_NE(start->GetParticleHandle(), end->GetParticleHandle());
  Frames(5, 0.1f);  // 0.5 s in its animation
  QV_SKIP_IF_TAKEN(m, c);
  Play(m, "A_Attack01", true);
  Frames(10, 0.1f);  // 1.5 s: not yet
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(Shown(start.Get()));
  EXPECT_FALSE(Shown(end.Get()));
  Frames(6, 0.1f);  // past 2 s
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_FALSE(c->GetConditionEntries().empty());  // the host may clear the lists at a call out
  EXPECT_EQ(c->GetConditionEntries()[0].m_StartEffect.Get(), nullptr);
  EXPECT_TRUE(Shown(end.Get()));
  // The end effect plays out, and the entry goes with it.
  Frames(40, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(c->GetConditionEntries().empty());
  // A request without files makes an entry that the next update drops.
  VSequenceConditionParticle_t none;
  m->CreateConditionEffect(&none);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetConditionEntries().size(), 1u);
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(c->GetConditionEntries().empty());
  m->CreateConditionEffect(&r);
  m->ClearAllConditionEffect();
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(c->GetConditionEntries().empty());
  m->CreateConditionEffect(nullptr);
}

// A host's exception at any call out of a condition's making (the character's overrides, the
// effects' making, placing and showing) goes on to the caller, and the effects made for the
// condition before it go with it: every condition effect still in the game is one the
// component lists.
TEST_F(CharacterParticleVisibility, AThrowAsAConditionIsMadeLeavesNoneOfItsEffectsInTheGame) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("a", 0.9f, 1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(m, c);
  VSequenceConditionParticle_t r;
  r.m_sStartEffectFile = "Particles\\Forever.xml";
  r.m_sEndEffectFile = "Particles\\Timed.xml";
  r.m_sAnimationName[0] = "B_Run";
  r.m_fDuration = 2.0f;
  // The game's condition effects that are not removed and that no entry lists.
  auto unlisted = [&] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) {
      auto* o = vdynamic_cast<GameParticle_cl>(e);
      if (!o || o->IsDisposing()) continue;
      bool listed = false;
      for (const auto& entry : c->GetConditionEntries()) listed |= entry.m_StartEffect.Get() == o || entry.m_EndEffect.Get() == o;
      n += listed ? 0 : 1;
    }
    return n;
  };
  int thrown = 0;
  for (int n = 1;; ++n) {
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        m->CreateConditionEffect(&r);
      } catch (const VSweepHostException&) {
        ++thrown;
        EXPECT_EQ(unlisted(), 0) << "call out " << n;
      }
      acted = host.Acted();
    }
    QV_SKIP_IF_TAKEN(m, c);
    m->ClearAllConditionEffect();
    Frames(1);
    QV_SKIP_IF_TAKEN(m, c);
    if (!acted) break;
    ASSERT_LT(n, 1000);
  }
  EXPECT_GE(thrown, 2);
#endif
}

TEST_F(CharacterParticleVisibility, AnotherPlayersLoweredParticlesTakeOnlyItsOwnRequests) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A", Timed("a", 0.9f, 1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");  // type 1, not the own player
  m->SetType(CMover::OBJECT_TYPE_PLAYER);
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  c->SetVisibleLevel(1);
  QV_SKIP_IF_TAKEN(m, c);
  VSequenceConditionParticle_t r;
  r.m_sStartEffectFile = "Particles\\Forever.xml";
  m->CreateConditionEffect(&r);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(c->GetConditionEntries().empty());
  r.m_bMyPlayer = true;
  m->CreateConditionEffect(&r);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetConditionEntries().size(), 1u);
}

// ---------------------------------------------------------------- visibility

TEST_F(CharacterParticleVisibility, HidingWithTheCharacterOrByForce) {
  Write("Chars/Hero.xml", ParticleFile(kTwoKinds));
  const struct {
    bool force;
    bool hideShown, stayShown;
  } cases[] = {{false, false, true}, {true, false, false}};
  for (const auto& k : cases) {
    VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
    VTestHandle<VCharacterParticleComponent> c = Particles(m);
    QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
    Play(m, "B_Run", true);
    Frames(3);
    QV_SKIP_IF_TAKEN(m, c);
    // Held by handles: the hiding and showing call out, and the host may take them away there.
    const VTestHandle<GameParticle_cl> hide = c->GetObject(0);
    const VTestHandle<GameParticle_cl> stay = c->GetObject(1);
    ASSERT_TRUE(Shown(hide.Get()) && Shown(stay.Get()));
    c->SetParticleVisible(false, k.force, false, 0);
    QV_SKIP_IF_TAKEN(m, c, hide, stay);
    EXPECT_FALSE(c->IsVisible());
    EXPECT_EQ(Shown(hide), k.hideShown) << k.force;
    EXPECT_EQ(Shown(stay), k.stayShown) << k.force;
    c->SetParticleVisible(false, true, false, 0);  // the same state: nothing happens
    QV_SKIP_IF_TAKEN(m, c, hide, stay);
    EXPECT_EQ(Shown(stay), k.stayShown) << k.force;
    c->SetParticleVisible(true, false, false, 0);
    QV_SKIP_IF_TAKEN(m, c, hide);
    EXPECT_TRUE(Shown(hide));
    m->Remove();
    Frames(1);
  }
}

TEST_F(CharacterParticleVisibility, ALevelAboveZeroKeepsTheFlagAndTheExtras) {
  Write("Chars/Hero.xml", ParticleFile(kTwoKinds));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  VTestHandle<GameParticleEffect_cl> extra = Glow();
  QV_SKIP_IF_TAKEN(m, c, extra);
  c->RegisterExtraParticle(extra, 0.0f, 0.0f);
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c, extra);
  ASSERT_TRUE(Shown(extra));
  c->SetParticleVisible(false, false, false, 2);
  QV_SKIP_IF_TAKEN(m, c, extra);
  EXPECT_TRUE(c->IsVisible());
  EXPECT_TRUE(Shown(extra));
  EXPECT_FALSE(Shown(c->GetObject(0)));
  // The character's own entry: a level below its particle level is refused.
  EXPECT_TRUE(m->SetParticleVisible(0, 0, 2, 0));
  EXPECT_EQ(m->GetParticleVisibleLevel(), 2);
  EXPECT_FALSE(m->SetParticleVisible(1, 0, 1, 0));
  EXPECT_TRUE(m->SetParticleVisible(1, 0, 2, 0));
  EXPECT_EQ(m->GetParticleVisibleLevel(), 0);
  EXPECT_TRUE(m->IsParticleVisible());
}

TEST_F(CharacterParticleVisibility, DeadObjectsCanStayHidden) {
  Write("Chars/Hero.xml", ParticleFile(kTwoKinds));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  // The object is held by a handle: the host may take the component's lists down at a call out.
  const VTestHandle<GameParticle_cl> hide = c->GetObject(0);
  QV_SKIP_IF_GONE(!hide);
  c->SetParticleVisible(false, false, false, 0);
  QV_SKIP_IF_TAKEN(m, c, hide);
  ASSERT_TRUE(hide->IsDead());  // hidden effects count as dead
  c->SetParticleVisible(true, false, true, 0);
  QV_SKIP_IF_TAKEN(hide);
  EXPECT_FALSE(Shown(hide));
}

TEST_F(CharacterParticleVisibility, CutScenesHideEveryKindTheirWay) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf(
      "B_Run", Timed("fx", 0.1f, -1.0f) +
                   Effect("type=\"Mesh\" eventname=\"mesh\" filename=\"Particles\\Mesh\\Spark.model\" starttime=\"0.1\" endtime=\"-1\"") +
                   Effect("type=\"Prefab\" eventname=\"prefab\" filename=\"Particles\\Prefab\\Torch.prefab\" starttime=\"0.1\" endtime=\"-1\""))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(c->GetShownTriggerCount(), 3);
  // Held by handles: the hiding and showing call out, and the host may take the objects or the
  // effect away there.
  const VTestHandle<GameParticle_cl> fx = c->GetObject(0);
  const VTestHandle<GameParticle_cl> mesh = c->GetObject(1);
  const VTestHandle<GameParticlePrefab_cl> prefab = static_cast<GameParticlePrefab_cl*>(c->GetObject(2));
  ASSERT_TRUE(fx && mesh && prefab);
  ASSERT_FALSE(prefab->IsDead());
  m->ForcedComponentParticleVisible(0);
  QV_SKIP_IF_TAKEN(m, fx, mesh, prefab);
  QV_SKIP_IF_GONE(!fx->GetParticleEffect());  // the host hid the particle: its effect went
  EXPECT_FALSE(fx->GetParticleEffect()->IsVisible());
  EXPECT_EQ(mesh->GetVisibleBitmask(), 0u);
  EXPECT_TRUE(prefab->IsDead());
  m->ForcedComponentParticleVisible(1);
  QV_SKIP_IF_TAKEN(m, fx, mesh, prefab);
  QV_SKIP_IF_GONE(!fx->GetParticleEffect());
  EXPECT_TRUE(fx->GetParticleEffect()->IsVisible());
  EXPECT_EQ(mesh->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_TRUE(prefab->IsDead());  // a prefab stays hidden
}

TEST_F(CharacterParticleVisibility, DeathBonesAndRotation) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("hand", 0.1f, -1.0f, "attachbone=\"Bip01\"") +
                                                                Timed("stay", 0.1f, -1.0f, "hidewhenentityinvisible=\"false\""))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  // Held by a handle, once the host left it: it may take the lists down at a call out.
  const VTestHandle<GameParticle_cl> hand = c->GetObject(0);
  QV_SKIP_IF_GONE(!hand);
  ASSERT_EQ(hand->GetAnchorKind(), GameParticle_cl::ANCHOR_BONE);
  c->NotifyBoneChanged();
  QV_SKIP_IF_TAKEN(m, c, hand);
  EXPECT_GE(hand->GetBoneIndex(), 0);
  c->NotifyRotationChanged();
  QV_SKIP_IF_TAKEN(m, c, hand);
  VisParticleGroupCollection_cl preview;
  c->GetPreviewParticleList(preview);
  EXPECT_EQ(preview.GetNumEntries(), 2);
  c->NotifyEntityDied();
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 1);  // only the one that does not hide with the character stays
  EXPECT_EQ(c->GetHidingObjectCount(), 0);
  Frames(1);
  EXPECT_EQ(hand.Get(), nullptr);
}

TEST_F(CharacterParticleVisibility, HiddenCharactersGetNoObjectsUnlessShownAlways) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("hide", 0.1f, 0.5f) + Timed("always", 0.1f, 0.5f, "showalways=\"true\"") +
                                                                Timed("stay", 0.1f, 0.5f, "hidewhenentityinvisible=\"false\""))));
  const struct {
    bool visible, status;
    uint8_t level;
    std::vector<std::string> events;
  } cases[] = {
      {true, false, 0, {"hide", "always", "stay"}},
      {false, false, 0, {"always", "stay"}},
      {true, true, 0, {"hide", "always"}},
      {true, false, 1, {"always"}},
  };
  for (const auto& k : cases) {
    VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
    VTestHandle<VCharacterParticleComponent> c = Particles(m);
    QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
    m->SetVisibleBitmask(k.visible ? 0xFFFFFFFFu : 0u);
    QV_SKIP_IF_TAKEN(m, c);
    if (k.status) m->SetStatus(CharacterParticleDataManager::STATUS_HIDE_PARTICLES);
    QV_SKIP_IF_TAKEN(m, c);
    c->SetVisibleLevel(k.level);
    QV_SKIP_IF_TAKEN(m, c);
    Play(m, "B_Run", true);
    QV_SKIP_IF_TAKEN(m, c);
    std::vector<std::string> names;
    for (VParticleTriggerInfo_t* t : c->GetPendingTriggers())
      if (t) names.push_back(t->m_szEventName);
    EXPECT_EQ(names, k.events) << k.visible << k.status << (int)k.level;
    m->Remove();
    Frames(1);
  }
}
