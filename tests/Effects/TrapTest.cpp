// The trap: install centre, influence timing, explode types and factions, the
// remove timer, the one end of its life, and characters that go away.
#include <algorithm>
#include <cmath>

#include "Effects/FlareHole_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "ProjectileTestSupport.h"

namespace {
struct Traps : ProjectileFixture {
  // A trap of the type installed by the owner at the position (influence radius 100, life 10 s).
  FlareHole_cl* Trap(short type, CMover* owner, const hkvVec3& at, float life = 10.0f) {
    FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
    t->SetExplodeType(type);
    SRangeInfo range;
    range.fOuterRadius = 100.0f;
    range.fAngle = 360.0f;
    range.fHeight = 200.0f;
    range.fOffsetZ = -50.0f;
    t->SetExplodeRange(range);
    VTrapObjectTemplate_t templ;
    templ.fLifeTime = life;
    templ.fInfluenceRadius = 100.0f;
    templ.fInfluenceInterval = 1.0f;
    templ.vPosition = at;
    templ.pOwner = owner;
    t->Install(templ);
    return t;
  }
};
}  // namespace

TEST_F(Traps, InstallCentresTheSphereOnTheInstallPoint) {
  RuleMover* owner = Mover(hkvVec3(0, -100, 0), 1);
  FlareHole_cl* t = Trap(0, owner, hkvVec3(300, 0, 0));
  EXPECT_TRUE(t->GetInfluenceCenter().isEqual(hkvVec3(300, 0, 0), 1e-4f));
  EXPECT_FLOAT_EQ(t->GetInfluenceRadius(), 100.0f);
  EXPECT_TRUE(t->IsVisible());
  EXPECT_TRUE(t->GetThinkFunctionStatus());
  EXPECT_NEAR(t->GetInstallYaw(), CMover::GetYawFromVector(hkvVec3(300, 100, 0)), 1e-4f);
  EXPECT_FALSE(t->GetRemoveTimer().IsEnable());
}

TEST_F(Traps, WithoutSphereOrBoxsTheWarningIsLogged) {
  FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
  t->Install(hkvVec3(10, 0, 0), nullptr);
  const auto& warnings = Vision::Error.GetWarnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "FlareHole_cl Error: Unknown bounding is invalid."), warnings.end());
  // A zero sphere influences nobody.
  Mover(hkvVec3(10, 0, 0), 2);
  hkvVec3 c;
  float r = 0.0f;
  t->UpdateInfluence(c, r);
  EXPECT_EQ(t->m_InsideEntities.GetNumEntries(), 0);
}

TEST_F(Traps, InfluenceOncePerInterval) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);
  Trap(0, owner, hkvVec3(300, 0, 0));
  Frame(0.25f);
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(m->Count(14), 1);  // the first frame inside
  Frames(3, 0.25f);
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(m->Count(14), 1);
  Frame(0.25f);  // one second later
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(m->Count(14), 2);
  // Leaving and coming back keeps the time left (it runs only inside).
  m->SetPosition(hkvVec3(900, 0, 0));
  Frames(2, 0.25f);
  QV_SKIP_IF_TAKEN(owner, m);
  m->SetPosition(hkvVec3(300, 0, 0));
  Frames(3, 0.25f);
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(m->Count(14), 2);
  Frame(0.25f);
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(m->Count(14), 3);
  EXPECT_EQ(owner->Count(14), 0);  // the owner is never influenced
}

TEST_F(Traps, TypeFourExplodesWhenSomebodyEnters) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(300, 0, 0), 1);  // standing in its own trap
  VTestHandle<FlareHole_cl> t = Trap(4, owner, hkvVec3(300, 0, 0));
  Frames(3);
  QV_SKIP_IF_TAKEN(owner, t);
  EXPECT_FALSE(t->IsLifeOver());  // faction 0 leaves the owner out
  VTestHandle<RuleMover> m = Mover(hkvVec3(320, 0, 0), 2);
  VWeakRef<FlareHole_cl> trap(t);
  Frame();
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_FALSE(trap.IsValid());  // removed at once: no explosion effect
  EXPECT_EQ(m->Count(14), 1);
  EXPECT_EQ(owner->Count(13), 1);
  Frames(3);
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_EQ(owner->Count(13), 1);
}

TEST_F(Traps, TypeFiveExplodesItsDelayLaterEvenAfterLeaving) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<FlareHole_cl> t = Trap(5, owner, hkvVec3(300, 0, 0));
  t->SetExplodeDelayTime(0.45f);
  VTestHandle<RuleMover> m = Mover(hkvVec3(320, 0, 0), 2);
  Frame();
  QV_SKIP_IF_TAKEN(owner, m, t);
  EXPECT_TRUE(t->IsExplodeTriggered());
  EXPECT_FALSE(t->IsLifeOver());
  m->SetPosition(hkvVec3(2000, 0, 0));
  Frames(4);
  QV_SKIP_IF_TAKEN(owner, m, t);
  EXPECT_FALSE(t->IsLifeOver());
  Frame();
  QV_SKIP_IF_TAKEN(owner, m);
  EXPECT_EQ(owner->Count(13), 1);
  EXPECT_EQ(m->Count(14), 1);
  EXPECT_EQ(owner->Count(13), 1);
}

TEST_F(Traps, FactionsChooseWhoIsHit) {
  struct Case {
    short faction;
    bool owner, friendly, enemy, type1;
  };
  // Characters: the owner (type 2), a friend (type 2), an enemy (type 3), a character of type 1.
  const Case cases[] = {
      {0, false, true, true, true}, {1, true, false, false, false}, {2, false, true, false, false},
      {3, true, true, false, false}, {4, false, false, true, true}, {5, false, false, false, true},
      {9, false, false, false, false},
  };
  for (const Case& c : cases) {
    RuleMover* owner = Mover(hkvVec3(300, 10, 0), 1, 2);
    RuleMover* friendly = Mover(hkvVec3(300, -10, 0), 2, 2);
    RuleMover* enemy = Mover(hkvVec3(310, 0, 0), 3, 3);
    RuleMover* type1 = Mover(hkvVec3(290, 0, 0), 4, 1);
    FlareHole_cl* t = Trap(3, owner, hkvVec3(300, 0, 0));
    t->SetExplodeFaction(c.faction);
    t->m_MessageData.dwWord[0] = 7;
    Vision::Game.SendMsg(t, 13);
    EXPECT_EQ(owner->Count(14), c.owner ? 1 : 0) << c.faction;
    EXPECT_EQ(friendly->Count(14), c.friendly ? 1 : 0) << c.faction;
    EXPECT_EQ(enemy->Count(14), c.enemy ? 1 : 0) << c.faction;
    EXPECT_EQ(type1->Count(14), c.type1 ? 1 : 0) << c.faction;
    EXPECT_EQ(owner->Count(13), 1);
    for (CMover* m : {(CMover*)owner, (CMover*)friendly, (CMover*)enemy, (CMover*)type1}) m->Remove();
    t->Remove();
    Frame();
  }
}

TEST_F(Traps, TheRemoveTimerFollowsTheExplosionEffect) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  FlareHole_cl* plain = Trap(0, owner, hkvVec3(300, 0, 0), 0.15f);
  // Read after the frames through a handle: the host may take the trap away there.
  const VTestHandle<FlareHole_cl> effect = Trap(0, owner, hkvVec3(-300, 0, 0), 0.15f);
  effect->SetParticle(TRAP_PARTICLE_EXPLODE, "Particles\\Finite.xml");
  VWeakRef<FlareHole_cl> plainRef(plain);
  Frames(2);
  QV_SKIP_IF_TAKEN(owner, effect);
  EXPECT_FALSE(plainRef.IsValid());  // removed at once
  EXPECT_FALSE(effect->IsDisposing());
  EXPECT_TRUE(effect->GetRemoveTimer().IsEnable());
  EXPECT_FLOAT_EQ(effect->GetRemoveTimer().GetMaxTimer(), 1.0f);  // (0 + 1) x (1 + 0) / 1
  Frames(8);
  QV_SKIP_IF_TAKEN(owner, effect);
  EXPECT_FALSE(effect->IsDisposing());
  Frames(2);
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_TRUE(effect.IsTaken());  // removed once its effect's time ran out
  EXPECT_EQ(owner->Count(13), 2);
}

TEST_F(Traps, RemoveTimesSkipGroupsOfNoFiniteValue) {
  auto* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile("Particles\\Timed.xml");
  ASSERT_NE(file, nullptr);
  VisParticleEffect_cl* e = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(FlareHole_cl::GetRemoveTime(e), 3.0f);  // (0.5 + 1) x (1 + 1)
  e->GetParticleGroup(0)->SetTimeScale(0.0f);
  EXPECT_FLOAT_EQ(FlareHole_cl::GetRemoveTime(e), FlareHole_cl::MIN_REMOVE_TIME);
  EXPECT_FLOAT_EQ(FlareHole_cl::GetRemoveTime(nullptr), FlareHole_cl::MIN_REMOVE_TIME);
  e->DisposeObject();
}

TEST_F(Traps, TheLifeEndsOnceByEveryRoad) {
  // The trap's own roads end it; only a level change of the host's takes the owner.
  const VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  for (int road = 0; road < 3; ++road) {
    QV_SKIP_IF_TAKEN(owner);
    const VTestHandle<FlareHole_cl> trap = Trap(0, owner.Get(), hkvVec3(300, 0, 0), 0.3f);
    FlareHole_cl* t = trap.Get();
    t->SetParticle(TRAP_PARTICLE_EXPLODE, "Particles\\Timed.xml");  // stays while the effect plays
    DRExplodeInfo_t info;
    Vision::Game.SendMsg(t, 15, (intptr_t)&info);  // an early explosion
    const int effects = VisParticleGroupManager_cl::GlobalManager().GetEffectCount();
    if (road == 0) Frames(5);                              // the life runs out meanwhile
    if (road == 1) Vision::Game.SendMsg(t, 13);            // message 13
    if (road == 2) t->m_bForceLifeOver = 1, t->m_fLifeTime = 0.0f, Frame();  // forced
    EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), effects) << road;
    if (FlareHole_cl* left = trap.Get()) left->Remove();
    Frame();
  }
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_EQ(owner->Count(13), 3);
}

TEST_F(Traps, LifeZeroWaitsForTheForcedEndAndTheDelayRunsOnlyWithLife) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<FlareHole_cl> t = Trap(0, owner, hkvVec3(300, 0, 0), 0.0f);
  t->m_fDelay = 1.0f;
  Frames(5);
  QV_SKIP_IF_TAKEN(owner, t);
  EXPECT_FALSE(t->IsLifeOver());
  EXPECT_FLOAT_EQ(t->m_fDelay, 1.0f);
  t->m_bForceLifeOver = 1;
  Frame();
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_EQ(owner->Count(13), 1);
}

TEST_F(Traps, ArmingDelayHoldsTheInfluence) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<FlareHole_cl> t = Trap(0, owner, hkvVec3(300, 0, 0));
  t->m_fDelay = 0.35f;
  Frames(3);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->Count(14), 0);
  Frame();
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->Count(14), 1);
}

TEST_F(Traps, ADeletedCharacterLeavesTheListsWithItsHitPart) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> a = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<RuleMover> b = Mover(hkvVec3(310, 0, 0), 3);
  VTestHandle<FlareHole_cl> t = Trap(3, owner, hkvVec3(300, 0, 0));
  EXPECT_TRUE(t->CheckExplode(true));
  ASSERT_EQ(t->m_HitEntities.GetNumEntries(), 2);
  ASSERT_EQ(t->m_HitParts.size(), 2u);
  a->Remove();
  Frame();
  QV_SKIP_IF_TAKEN(b, t);
  EXPECT_EQ(t->m_HitEntities.GetNumEntries(), 1);
  EXPECT_EQ(t->m_HitParts.size(), 1u);
  EXPECT_EQ(t->m_HitEntities.GetEntry(0), b);
}

TEST_F(Traps, NonFiniteSpheresInfluenceNobody) {
  Mover(hkvVec3(0, 0, 0), 2);
  FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
  hkvVec3 c(NAN, 0, 0);
  float r = 100.0f;
  t->UpdateInfluence(c, r);
  EXPECT_EQ(t->m_InsideEntities.GetNumEntries(), 0);
  hkvVec3 c2;
  float r2 = NAN;
  t->UpdateInfluence(c2, r2);
  EXPECT_EQ(t->m_InsideEntities.GetNumEntries(), 0);
}

TEST_F(Traps, AnArmingDelayNeverHoldsBackTheRemoval) {
  // The delay outlasts the life, or a lifeless trap (whose delay never runs) is ended
  // by message 13 or by force: the explosion effect plays out and the trap goes.
  for (int road = 0; road < 3; ++road) {
    VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
    VTestHandle<FlareHole_cl> t = Trap(0, owner, hkvVec3(300, 0, 0), road == 0 ? 0.15f : 0.0f);
    t->m_fDelay = 10.0f;
    t->SetParticle(TRAP_PARTICLE_EXPLODE, "Particles\\Finite.xml");  // remove time 1 s
    VWeakRef<FlareHole_cl> trap(t);
    if (road == 1) Vision::Game.SendMsg(t, 13);
    if (road == 2) t->m_bForceLifeOver = 1;
    Frames(2);
    QV_SKIP_IF_TAKEN(owner, t);
    ASSERT_TRUE(trap.IsValid()) << road;
    EXPECT_TRUE(t->IsLifeOver()) << road;
    EXPECT_TRUE(t->GetRemoveTimer().IsEnable()) << road;
    Frames(12);
    QV_SKIP_IF_TAKEN(owner);
    EXPECT_FALSE(trap.IsValid()) << road;
    EXPECT_EQ(owner->Count(13), 1) << road;
    owner->Remove();
    Frame();
  }
}

TEST_F(Traps, ResetTrapForgetsTheTrigger_TheInfluenceTimesAndTheDelays) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<FlareHole_cl> t = Trap(0, owner, hkvVec3(300, 0, 0));
  t->SetParticle(TRAP_PARTICLE_TRAP, "Particles\\TrapGlow.xml");
  Frame();
  QV_SKIP_IF_TAKEN(owner, m, t);
  ASSERT_EQ(t->GetInfluenceTimes().size(), 1u);
  t->SetExplodeType(5);
  t->SetExplodeDelayTime(5.0f);
  Frame();
  QV_SKIP_IF_TAKEN(owner, m, t);
  ASSERT_TRUE(t->IsExplodeTriggered());
  Frame();
  QV_SKIP_IF_TAKEN(owner, m, t);
  ASSERT_LT(t->m_fExplodeDelayTime, 5.0f);

  t->ResetTrap();
  EXPECT_FALSE(t->IsExplodeTriggered());
  EXPECT_TRUE(t->GetInfluenceTimes().empty());
  EXPECT_EQ(t->m_fExplodeDelayTime, 0.0f);
  EXPECT_EQ(t->m_fDelay, 0.0f);
  EXPECT_FALSE(t->GetRemoveTimer().IsEnable());
  EXPECT_FLOAT_EQ(t->GetInfluenceRadius(), 0.0f);
  EXPECT_TRUE(t->GetInfluenceCenter().isZero(0.0f));
  EXPECT_EQ(t->GetParticleEffect(TRAP_PARTICLE_TRAP), nullptr);  // its effect goes with it
  EXPECT_NE(t->GetParticleFile(TRAP_PARTICLE_TRAP), nullptr);    // the files stay set up
  EXPECT_FALSE(t->IsVisible());

  // Used again at the same point: the character is a newcomer and is told at once.
  const int before = m->Count(14);
  t->SetExplodeType(0);
  t->SetPosition(hkvVec3());  // the template's point counts from where the trap stands
  VTrapObjectTemplate_t templ;
  templ.fLifeTime = 10.0f;
  templ.fInfluenceRadius = 100.0f;
  templ.fInfluenceInterval = 1.0f;
  templ.vPosition.set(300, 0, 0);
  templ.pOwner = owner;
  t->Install(templ);
  EXPECT_TRUE(t->GetInfluenceCenter().isEqual(hkvVec3(300, 0, 0), 1e-4f));
  Frame();
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->Count(14), before + 1);
}

TEST_F(Traps, InstalledWithoutSphereBoxOrFileItActsOnNobody) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);  // standing on the install point
  VTestHandle<FlareHole_cl> t = FlareHole_cl::CreateTrapObj(hkvVec3());
  t->m_fLifeTime = 10.0f;
  t->Install(hkvVec3(300, 0, 0), owner);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, t);
  EXPECT_EQ(m->Count(14), 0);
  EXPECT_EQ(t->m_InsideEntities.GetNumEntries(), 0);
}

TEST_F(Traps, WithoutSphereOrModelBoxTheSphereComesFromTheTrapEffectsCurrentBox) {
  RuleMover* owner = Mover(hkvVec3(0, -500, 0), 1);
  FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
  t->SetParticle(TRAP_PARTICLE_TRAP, "Particles\\TrapGlow.xml");
  t->Install(hkvVec3(300, 0, 0), owner);
  // The playing effect spans its sphere emitter (30) and half a particle (10) on each
  // side, not the file's box of 10: the sphere around that box, on the install point.
  EXPECT_NEAR(t->GetInfluenceRadius(), 40.0f * std::sqrt(3.0f), 1e-3f);
  EXPECT_TRUE(t->GetInfluenceCenter().isEqual(hkvVec3(300, 0, 0), 1e-3f));
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
}

TEST_F(Traps, HandlersThatResetTheTrapOrLetCharactersGoWhileItTellsThemAreSafe) {
  // While the trap tells the characters inside (message 14 each frame) or those its
  // explosion hit, the first one's handler resets the trap, or announces the second
  // one deleted (hub member 2): after a reset nobody else is told and the trap stays
  // for reuse; after a deletion the rest are told and the deleted one is not.
  enum Road { INFLUENCE_RESET, INFLUENCE_DELETE, EXPLOSION_RESET, EXPLOSION_DELETE };
  for (Road road : {INFLUENCE_RESET, INFLUENCE_DELETE, EXPLOSION_RESET, EXPLOSION_DELETE}) {
    VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
    std::vector<VTestHandle<RuleMover>> inside;
    for (uint32_t i = 0; i < 4; ++i) inside.push_back(Mover(hkvVec3(300 + 5.0f * (float)i, 0, 0), 10 + i));
    const bool explosion = road == EXPLOSION_RESET || road == EXPLOSION_DELETE;
    const bool reset = road == INFLUENCE_RESET || road == EXPLOSION_RESET;
    VTestHandle<FlareHole_cl> t = Trap(explosion ? 3 : 0, owner, hkvVec3(300, 0, 0));
    VWeakRef<FlareHole_cl> trap(t);
    inside[0]->m_OnMessage = [trap, second = VWeakRef<RuleMover>(inside[1].Get()), reset](int id) {
      if (id != 14) return;
      if (reset) {
        if (FlareHole_cl* held = trap.Get()) held->ResetTrap();
        return;
      }
      VGameObjectDeletedDataObject_cl gone(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, second.Get());
      QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.TriggerCallbacks(&gone);
    };
    if (explosion) Vision::Game.SendMsg(t, 13);
    else Frame();
    QV_SKIP_IF_TAKEN(owner, t, inside[0], inside[1], inside[2], inside[3]);
    EXPECT_EQ(inside[0]->Count(14), 1) << road;
    EXPECT_EQ(inside[1]->Count(14), 0) << road;
    EXPECT_EQ(inside[2]->Count(14), reset ? 0 : 1) << road;
    EXPECT_EQ(inside[3]->Count(14), reset ? 0 : 1) << road;
    EXPECT_EQ(owner->Count(13), road == EXPLOSION_DELETE ? 1 : 0) << road;
    ASSERT_TRUE(trap.IsValid()) << road;
    EXPECT_EQ(t->IsDisposing(), road == EXPLOSION_DELETE) << road;  // a reset trap is kept for reuse
    if (reset) {
      EXPECT_TRUE(t->GetInfluenceTimes().empty()) << road;
    }
    inside[0]->m_OnMessage = nullptr;
    for (const VTestHandle<RuleMover>& m : inside) m->Remove();
    owner->Remove();
    if (!t->IsDisposing()) t->Remove();
    Frame();
  }
}

TEST_F(Traps, ASphereWhoseRadiusIsTakenAwayKeepsNobodyInside) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
  VTestHandle<RuleMover> m = Mover(hkvVec3(300, 0, 0), 2);
  VTestHandle<FlareHole_cl> t = Trap(0, owner, hkvVec3(300, 0, 0));
  t->SetInfluenceInterval(0.2f);
  Frame();
  QV_SKIP_IF_TAKEN(m, t);
  ASSERT_EQ(t->m_InsideEntities.GetNumEntries(), 1);
  t->SetInfluenceRadius(0.0f);
  Frames(5);
  QV_SKIP_IF_TAKEN(m, t);
  EXPECT_EQ(t->m_InsideEntities.GetNumEntries(), 0);
  EXPECT_EQ(m->Count(14), 1);
}

// The character told first lets itself go (hub member 2) while it hears the trap: the trap
// goes on with the one after it, wherever that stands now, and every other character
// inside (or hit) is told once.
TEST_F(Traps, ACharacterThatLetsItselfGoWhileToldLeavesTheOthersToldAllTheSame) {
  for (bool explosion : {false, true}) {
    SCOPED_TRACE(explosion ? "explosion" : "influence");
    VTestHandle<RuleMover> owner = Mover(hkvVec3(0, -500, 0), 1);
    std::vector<VTestHandle<RuleMover>> inside;
    for (uint32_t i = 0; i < 4; ++i) inside.push_back(Mover(hkvVec3(300 + 5.0f * (float)i, 0, 0), 10 + i));
    VTestHandle<FlareHole_cl> t = Trap(explosion ? 3 : 0, owner, hkvVec3(300, 0, 0));
    RuleMover* const first = inside[0];
    first->m_OnMessage = [first](int id) {
      if (id != 14) return;
      VGameObjectDeletedDataObject_cl gone(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, first);
      QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.TriggerCallbacks(&gone);
    };
    if (explosion) Vision::Game.SendMsg(t, 13);
    else Frame();
    QV_SKIP_IF_TAKEN(owner, t, inside[0], inside[1], inside[2], inside[3]);
    for (const VTestHandle<RuleMover>& m : inside) EXPECT_EQ(m->Count(14), 1) << m->GetID();
    inside[0]->m_OnMessage = nullptr;
    for (const VTestHandle<RuleMover>& m : inside) m->Remove();
    owner->Remove();
    if (!t->IsDisposing()) t->Remove();
    Frame();
  }
}
