// The projectile base and the game projectile: the life clock, steering, the
// collision filters, explosions, the status check, the target search, walls and
// the one end message of every road.
#include <cmath>
#include <functional>
#include <memory>
#include <fstream>
#include <tuple>

#include "Effects/Bullet.h"
#include "Effects/ChainLightning.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "ProjectileTestSupport.h"
#include "Support/ActOnLeaving.h"
#include "Support/MoveHook.h"
#include "Support/TempDir.h"
#include "Support/WarningAction.h"
#include "Support/RendererTestSupport.h"
#include "Vision/Renderer/VSimpleRenderState_t.h"
#include "Vision/VisRenderHooks.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Windows/VWindows.h"
#include "Vision/Renderer/VisLightSource_cl.h"

V_IMPLEMENT_DYNCREATE(RuleMover, CMover, &Vision::GetEngineModule())

namespace {
// A projectile that records its status checks and explosions.
class RecordingProjectile : public GameProjectile {
 public:
  void ThinkProjectileStatus(bool lifeEnded) override {
    m_Status.emplace_back(lifeEnded, m_fFrameTime);
    if (m_bRealStatus) GameProjectile::ThinkProjectileStatus(lifeEnded);
  }
  void OnExplode(DRExplodeInfo_t* info) override {
    ++m_iExplodes;
    GameProjectile::OnExplode(info);
  }
  std::vector<std::pair<bool, float>> m_Status;
  bool m_bRealStatus = true;
  int m_iExplodes = 0;
  V_DECLARE_DYNCREATE(RecordingProjectile)
};

// What hub member 8 carried.
struct SoundLog : IVisCallbackHandler_cl {
  SoundLog() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~SoundLog() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    m_Events.push_back(static_cast<VFmodEventPlayDataObject_cl*>(d)->m_sEventName.AsChar());
  }
  std::vector<std::string> m_Events;
};

// Effects alive of a file (by its name's end).
int EffectsOf(const char* file) {
  int n = 0;
  auto& manager = VisParticleGroupManager_cl::GlobalManager();
  for (int i = 0; i < manager.GetEffectCount(); ++i) {
    VisParticleEffect_cl* e = manager.GetEffect(i);
    if (e && !e->IsDisposed() && e->GetSourceEffect() && strstr(e->GetSourceEffect()->GetFilename(), file)) ++n;
  }
  return n;
}

struct Projectiles : ProjectileFixture {
  RecordingProjectile* Shot(const hkvVec3& pos = hkvVec3(0, 0, 100)) {
    auto* p = Make<RecordingProjectile>("RecordingProjectile", pos);
    p->SetThinkFunctionStatus(FALSE);  // the tests tick it by hand
    return p;
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(RecordingProjectile, GameProjectile, &Vision::GetEngineModule())

// ---------------------------------------------------------------- the life clock

TEST_F(Projectiles, NeverFiredDoesNothing) {
  RecordingProjectile* p = Shot();
  EXPECT_TRUE(p->Tick(0.1f));
  EXPECT_TRUE(p->m_Status.empty());
  EXPECT_FLOAT_EQ(p->m_fElapsed, 0.0f);
  EXPECT_FALSE(p->IsVisible());
  EXPECT_FALSE(p->IsDisposing());
}

TEST_F(Projectiles, LifeEndingInsideAFrameChecksTheRestAndEndsOnce) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RecordingProjectile* p = Shot();
  p->m_bRealStatus = false;
  p->m_fLifeTime = 0.25f;
  p->Fire(hkvVec3(100, 0, 0), owner);
  EXPECT_FALSE(p->Tick(0.1f));
  EXPECT_FALSE(p->Tick(0.1f));
  EXPECT_TRUE(p->Tick(0.1f));
  ASSERT_EQ(p->m_Status.size(), 3u);
  EXPECT_TRUE(p->m_Status[2].first);
  EXPECT_NEAR(p->m_Status[2].second, 0.05f, 1e-5f);
  EXPECT_FLOAT_EQ(p->m_fFrameTime, 0.0f);
  EXPECT_TRUE(p->IsDisposing());
  EXPECT_TRUE(p->Tick(0.1f));  // ended: nothing more
  EXPECT_EQ(owner->Count(10), 1);
}

TEST_F(Projectiles, PiercingNeverEndsByRange) {
  RecordingProjectile* p = Shot();
  p->m_bRealStatus = false;
  p->m_fMaxRange = 50.0f;
  p->m_bPierce = true;
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  p->SetPosition(hkvVec3(500, 0, 100));
  EXPECT_FALSE(p->Tick(0.1f));
  p->m_bPierce = false;
  EXPECT_TRUE(p->Tick(0.1f));
  EXPECT_TRUE(p->IsDisposing());
}

TEST_F(Projectiles, FireSetsTheFlight) {
  RecordingProjectile* p = Shot();
  p->m_fStatusInterval = 0.5f;
  p->SetParticle("Particles\\Forever.xml");
  p->Fire(hkvVec3(0, 200, 0), nullptr);
  EXPECT_TRUE(p->m_bFired);
  EXPECT_TRUE(p->IsVisible());
  EXPECT_FLOAT_EQ(p->m_fStatusTime, 0.5f);
  EXPECT_TRUE(p->GetDirection().isEqual(hkvVec3(0, 1, 0), 1e-5f));
  ASSERT_NE(p->GetParticleEffect(), nullptr);
  EXPECT_FLOAT_EQ(p->GetParticleEffect()->GetOrientation().x, p->GetOrientation().x + 90.0f);
  p->SetParticle("");
  EXPECT_EQ(p->GetParticleEffect(), nullptr);
  EXPECT_EQ(EffectsOf("Forever.xml"), 0);
}

// ---------------------------------------------------------------- turning and segments

TEST_F(Projectiles, TurnTowardLimitsYawThenPitch) {
  struct Case {
    hkvVec3 from, to;
    float limit;
    hkvVec3 expect;
  };
  const float c30 = std::cos(30.0f * 0.017453292f), s30 = std::sin(30.0f * 0.017453292f);
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 0.0f, {0, 1, 0}},           // no limit: the desired direction
      {{1, 0, 0}, {0, 1, 0}, 30.0f, {c30, s30, 0}},      // yaw by 30, pitch 0
      {{1, 0, 0}, {0, -1, 0}, 30.0f, {c30, -s30, 0}},    // the other way
      {{1, 0, 0}, {1, 1, 0}, 60.0f, {0.70710678f, 0.70710678f, 0}},  // within the limit
      {{1, 0, 0}, {1, 0, 1}, 30.0f, {c30, 0, s30}},      // pitch only
  };
  for (const Case& c : cases) {
    const hkvVec3 r = VProjectileBase_cl::TurnToward(c.from, c.to, c.limit);
    EXPECT_TRUE(r.isEqual(c.expect, 1e-4f)) << c.limit << " -> " << r.x << " " << r.y << " " << r.z;
  }
}

TEST_F(Projectiles, DistanceToSegment) {
  hkvVec3 closest(7, 7, 7);
  EXPECT_EQ(VProjectileBase_cl::DistanceToSegment(closest, hkvVec3(0, 0, 0), hkvVec3(10, 0, 0), hkvVec3(-1, 5, 0)), VProjectileBase_cl::NO_LIMIT);
  EXPECT_FLOAT_EQ(closest.x, 7.0f);  // untouched
  EXPECT_FLOAT_EQ(VProjectileBase_cl::DistanceToSegment(closest, hkvVec3(0, 0, 0), hkvVec3(10, 0, 0), hkvVec3(4, 3, 0)), 3.0f);
  EXPECT_FLOAT_EQ(closest.x, 4.0f);
  EXPECT_FLOAT_EQ(VProjectileBase_cl::DistanceToSegment(closest, hkvVec3(0, 0, 0), hkvVec3(10, 0, 0), hkvVec3(13, 4, 0)), 5.0f);
  EXPECT_FLOAT_EQ(closest.x, 10.0f);  // limited to the end
}

TEST_F(Projectiles, SteeringTurnsTowardTheTargetAtItsRate) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RuleMover* target = Mover(hkvVec3(0, 1000, 100), 2);
  RecordingProjectile* p = Shot(hkvVec3(0, 0, 100));
  p->m_bRealStatus = false;
  p->m_bKeepLevel = true;
  p->m_fTargetInterval = 0.1f;
  p->m_fTurnRate = 300.0f;  // 30 degrees per step
  p->SetTarget(target);
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->Tick(0.15f);
  const float yaw = std::atan2(p->m_vVelocity.y, p->m_vVelocity.x) * 57.295776f;
  EXPECT_NEAR(yaw, 30.0f, 1e-3f);
  EXPECT_NEAR(p->m_vVelocity.getLength(), 100.0f, 1e-3f);
}

// ---------------------------------------------------------------- collisions and explosions

TEST_F(Projectiles, CollisionTypesFilterWhatReachesTheExplosion) {
  RuleMover* somebody = Mover(hkvVec3(500, 0, 0), 5);
  // collision type, hit object is an entity, explodes
  const std::tuple<short, bool, bool> cases[] = {
      {0, true, true}, {0, false, false}, {1, true, false}, {1, false, true},
      {6, true, false}, {6, false, true}, {2, true, true}, {2, false, true}, {7, false, true},
  };
  for (auto [type, entity, explodes] : cases) {
    RecordingProjectile* p = Shot();
    p->Fire(hkvVec3(100, 0, 0), nullptr);
    p->m_sCollisionType = type;
    DRCollideInfo_t c;
    c.iKind = entity ? 1 : 3;
    c.pHitObject = entity ? somebody : nullptr;
    p->OnCollision(&c);
    EXPECT_EQ(p->m_iExplodes, explodes ? 1 : 0) << type << " " << entity;
    EXPECT_FALSE(p->IsVisible());
  }
}

TEST_F(Projectiles, TheExplodeMatrix) {
  struct Case {
    bool pierce, whilePiercing;
    float interval;
    bool hitEffect, ends;
  };
  const Case cases[] = {
      {false, false, 0.0f, true, true},   // a plain hit ends it
      {true, false, 0.0f, false, false},  // piercing: the life-over effect, flies on
      {true, true, 0.0f, true, false},    // explode while piercing: the hit effect, flies on
      {false, false, 0.5f, true, false},  // interval checking: not removed
  };
  for (const Case& c : cases) {
    SoundLog sounds;
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    RecordingProjectile* p = Shot();
    p->m_sExplodeParticleFile = "Particles\\Finite.xml";
    p->m_sLifeOverParticleFile = "Particles\\Dot.xml";
    p->m_sExplodeSound = "Weapon/Hit";
    p->m_bPierce = c.pierce;
    p->m_bExplodeWhilePiercing = c.whilePiercing;
    p->m_fStatusInterval = c.interval;
    p->Fire(hkvVec3(100, 0, 0), owner);
    const int finite = EffectsOf("Finite.xml"), dot = EffectsOf("Dot.xml");
    DRExplodeInfo_t info;
    info.vPosition.set(10, 0, 100);
    p->OnExplode(&info);
    EXPECT_EQ(EffectsOf("Finite.xml") - finite, c.hitEffect ? 1 : 0);
    EXPECT_EQ(EffectsOf("Dot.xml") - dot, c.hitEffect ? 0 : 1);
    EXPECT_EQ(sounds.m_Events.size(), c.hitEffect ? 1u : 0u);
    EXPECT_EQ(owner->Count(11), 1);
    EXPECT_EQ(owner->Count(10), c.ends ? 1 : 0);
    EXPECT_EQ(p->IsDisposing(), c.ends);
    Frame();
  }
}

TEST_F(Projectiles, ACollisionBecomesTheOwnersExplosionRecord) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RuleMover* victim = Mover(hkvVec3(30, 0, 0), 2);
  RecordingProjectile* p = Shot(hkvVec3(40, 0, 100));
  p->m_fStatusInterval = 1.0f;  // stays alive
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->m_vVelocity.set(50, 5, 0);
  DRCollideInfo_t c;
  c.iKind = 1;
  c.pObject = victim;
  c.pHitObject = victim;
  c.vPosition.set(1, 2, 3);
  c.byHitPart = 4;
  c.byOffWalkable = 1;
  Vision::Game.SendMsg(p, 11, (intptr_t)&c, 0);
  ASSERT_EQ(owner->Count(11), 1);
  const DRExplodeInfo_t& e = owner->m_Msgs.back().explode;
  EXPECT_TRUE(e.vPosition.isEqual(hkvVec3(1, 2, 3), 0));
  EXPECT_TRUE(e.vDirection.isEqual(hkvVec3(50, 5, 0), 0));
  EXPECT_EQ(e.pObject, victim);
  EXPECT_EQ(e.byHitPart, 4);
  EXPECT_EQ(e.byOffWalkable, 1);
  EXPECT_EQ(e.byPiercing, 0);
  // Message 11 without a record is the engine's.
  Vision::Game.SendMsg(p, 11, 0, 0);
  EXPECT_EQ(owner->Count(11), 1);
}

// ---------------------------------------------------------------- the status check

TEST_F(Projectiles, ANonPiercingShotHitsOnlyTheNearer) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RuleMover* far = Mover(hkvVec3(108, 0, 0), 3);
  RuleMover* nearer = Mover(hkvVec3(95, 0, 0), 2);
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->ThinkProjectileStatus(false);
  EXPECT_TRUE(p->IsDisposing());
  ASSERT_EQ(owner->Count(11), 1);
  EXPECT_EQ(owner->m_Msgs[0].explode.pObject, nearer);
  EXPECT_EQ(owner->Count(10), 1);
  EXPECT_TRUE(p->m_HitIds.empty());
  (void)far;
}

TEST_F(Projectiles, OnlyTheFiveNearestAreTested) {
  // The nearer ones refuse the hit (no steering: they are passed over); the
  // farthest can be hit only while it is among the five nearest.
  for (int count : {5, 6}) {
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    std::vector<RuleMover*> made;
    for (int i = 0; i < count; ++i) {
      RuleMover* m = Mover(hkvVec3(100 + 2.0f * (float)i, 0, 0), 10 + (uint32_t)i);
      m->m_iCanHit = i == count - 1 ? 1 : 0;
      made.push_back(m);
    }
    RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
    p->Fire(hkvVec3(100, 0, 0), owner);
    p->ThinkProjectileStatus(false);
    EXPECT_EQ(p->m_iExplodes, count == 5 ? 1 : 0) << count;
    owner->Remove();
    for (RuleMover* m : made) m->Remove();
    if (!p->IsDisposing()) p->Remove();
    Frame();
  }
}

TEST_F(Projectiles, APiercingShotStopsPiercingAfterItsCount) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  for (uint32_t i = 0; i < 4; ++i) Mover(hkvVec3(100 + (float)i, 0, 0), 10 + i);
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->m_bPierce = true;
  p->m_iMaxPierceCount = 2;
  p->m_fStatusInterval = 0.0f;
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->ThinkProjectileStatus(false);
  EXPECT_FALSE(p->m_bPierce);
  // Three hit, the fourth recorded without a hit.
  EXPECT_EQ(p->m_HitIds, (std::vector<uint32_t>{10, 11, 12, 13}));
  EXPECT_EQ(p->m_iExplodes, 3);
}

TEST_F(Projectiles, ARefusedHitStopsSteering) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RuleMover* m = Mover(hkvVec3(100, 0, 0), 2);
  m->m_iCanHit = 0;
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->m_fTargetInterval = 0.1f;
  p->m_fTurnRate = 90.0f;
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->ThinkProjectileStatus(false);
  EXPECT_FLOAT_EQ(p->m_fTargetInterval, 0.0f);
  EXPECT_FLOAT_EQ(p->m_fTurnRate, 0.0f);
  EXPECT_EQ(p->m_iExplodes, 0);
  EXPECT_FALSE(p->IsDisposing());
}

TEST_F(Projectiles, IntervalChecksTellTheOwnerEveryCheck) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->m_fStatusInterval = 0.25f;
  p->Fire(hkvVec3(0, 0, 0), owner);
  for (int i = 0; i < 4; ++i) p->Tick(0.1f);  // checks on the first and the third frame
  // The owner's messages are heard: the host may reset the projectile there, ending its checks.
  ASSERT_EQ(owner->Count(11), 2);
  EXPECT_TRUE(owner->m_Msgs[0].explode.vDirection.isZero());
  // A hit sends its own message and no empty one.
  RuleMover* m = Mover(hkvVec3(100, 0, 0), 2);
  p->ThinkProjectileStatus(false);
  ASSERT_EQ(owner->Count(11), 3);
  EXPECT_EQ(owner->m_Msgs.back().explode.byHitPart, 0);
  EXPECT_TRUE(owner->m_Msgs.back().explode.vDirection.isZero());  // the fire velocity was 0
  EXPECT_FALSE(p->IsDisposing());
  (void)m;
}

TEST_F(Projectiles, HitModeOneOnlyTakesItsTarget) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RuleMover* other = Mover(hkvVec3(100, 0, 0), 2);
  RuleMover* target = Mover(hkvVec3(900, 0, 0), 3);
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->m_sHitMode = 1;
  p->m_fTargetInterval = 0.1f;
  p->SetTarget(target);
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->ProcessHitMover(other, p->GetPosition(), 0);
  EXPECT_EQ(p->m_bAttached, 0);
  p->ProcessHitMover(target, p->GetPosition(), 0);
  EXPECT_EQ(p->m_bAttached, 1);
  EXPECT_EQ(p->GetTarget(), target);
}

TEST_F(Projectiles, HitModeTwoTellsTheOwnerAndForgetsAtDeInit) {
  VTestHandle<RuleMover> owner = Mover(hkvVec3(0, 0, 0), 1);
  VTestHandle<RuleMover> victim = Mover(hkvVec3(100, 0, 0), 7);
  VTestHandle<RecordingProjectile> p = Shot(hkvVec3(100, 0, 100));
  p->m_sHitMode = 2;
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->ProcessHitMover(victim, p->GetPosition(), 0);
  EXPECT_EQ(owner->m_AttachedIds, (std::vector<uint32_t>{7}));
  p->Remove();
  Frame();
  QV_SKIP_IF_TAKEN(owner);
  EXPECT_EQ(owner->m_AttachedIds, (std::vector<uint32_t>{7, 0xFFFFFFFFu}));
}

// A shot's and a trap's de-initialisation run every step whatever a callee throws: a host
// component on the flight effect (the trap's own effect) throws as the effect goes with its
// maker, and the maker goes whole all the same: the shot of hit mode 2 tells its owner to
// forget its target, the trap tells the hub it is gone; then the exception goes on to the
// frame's caller.
TEST_F(Projectiles, AShotOrTrapWhoseEffectThrowsAsItGoesIsTakenDownWhole) {
  struct TrapGone : IVisCallbackHandler_cl {
    TrapGone() { QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.RegisterCallback(this); }
    ~TrapGone() override { QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.DeregisterCallback(this); }
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override { m_Gone.push_back(static_cast<VGameObjectDeletedDataObject_cl*>(d)->m_pObject); }
    std::vector<VisBaseEntity_cl*> m_Gone;
  };
  for (const bool trap : {false, true}) {
    SCOPED_TRACE(trap ? "a trap" : "a shot");
    VTestHandle<RuleMover> owner = Mover(hkvVec3(0, 0, 0), 1);
    VTestHandle<RuleMover> victim = Mover(hkvVec3(100, 0, 0), 7);
    TrapGone gone;
    VisBaseEntity_cl* maker = nullptr;
    VisParticleEffect_cl* effect = nullptr;
    if (trap) {
      FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
      t->SetParticle(TRAP_PARTICLE_TRAP, "Particles\\Forever.xml");
      VTrapObjectTemplate_t templ;
      templ.fLifeTime = 10.0f;
      templ.fInfluenceRadius = 100.0f;
      templ.vPosition = hkvVec3(300, 0, 0);
      templ.pOwner = owner;
      t->Install(templ);
      maker = t;
      effect = t->GetParticleEffect(TRAP_PARTICLE_TRAP);
    } else {
      RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
      p->SetParticle("Particles\\Forever.xml");
      p->m_sHitMode = 2;
      p->Fire(hkvVec3(100, 0, 0), owner);
      p->ProcessHitMover(victim, p->GetPosition(), 0);
      maker = p;
      effect = p->GetParticleEffect();
    }
    QV_SKIP_IF_TAKEN(owner, victim);
    ASSERT_NE(effect, nullptr);
    // Counted by the host's component, which may outlive the test (a host's action).
    const auto thrown = std::make_shared<int>(0);
    const IVObjectComponentPtr host = new ActOnLeaving([thrown] {
      if ((*thrown)++ == 0) throw std::runtime_error("host failure");
    });
    ASSERT_TRUE(effect->AddComponent(host));
    const VisBaseEntityWeakRef alive = maker;
    maker->Remove();
    EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
    EXPECT_EQ(*thrown, 1);
    EXPECT_EQ(alive.Get(), nullptr);
    QV_SKIP_IF_TAKEN(owner);
    if (trap) {
      EXPECT_EQ(std::count(gone.m_Gone.begin(), gone.m_Gone.end(), maker), 1);
    } else {
      EXPECT_EQ(owner->m_AttachedIds, (std::vector<uint32_t>{7, 0xFFFFFFFFu}));
    }
    owner->Remove();
    if (RuleMover* v = victim.Get()) v->Remove();  // the host may have taken it at a call out
    Frame();
  }
}

// ---------------------------------------------------------------- the target search

TEST_F(Projectiles, FindTargetByPriority) {
  struct Case {
    unsigned char priority;
    int expect;  // index of the character, -1 none
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, -1}};
  for (const Case& c : cases) {
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    RuleMover* nearHigh = Mover(hkvVec3(100, 0, 0), 2);
    nearHigh->m_iHP = 80;
    RuleMover* farLow = Mover(hkvVec3(400, 0, 0), 3);
    farLow->m_iHP = 50;
    RuleMover* dead = Mover(hkvVec3(50, 0, 0), 4);
    dead->m_iHP = 0;
    RuleMover* immune = Mover(hkvVec3(60, 0, 0), 5);
    immune->m_bDamageable = false;
    RecordingProjectile* p = Shot(hkvVec3(0, 0, 100));
    p->m_bFindTarget = true;
    p->m_byTargetPriority = c.priority;
    p->Fire(hkvVec3(100, 0, 0), owner);
    p->FindTarget();
    RuleMover* expected[] = {nearHigh, farLow};
    EXPECT_EQ(p->GetTarget(), c.expect < 0 ? nullptr : expected[c.expect]) << (int)c.priority;
    EXPECT_FLOAT_EQ(p->m_fFindTargetDelay, 1.0f);
    // The delay holds the next search back.
    p->SetTarget(nullptr);
    p->FindTarget();
    EXPECT_EQ(p->GetTarget(), nullptr);
    for (CMover* m : {owner, nearHigh, farLow, dead, immune}) m->Remove();
    p->Remove();
    Frame();
  }
}

TEST_F(Projectiles, NoTargetSearchForWallOnlyTypesOrWithoutOwner) {
  Mover(hkvVec3(100, 0, 0), 2);
  RecordingProjectile* p = Shot();
  p->m_bFindTarget = true;
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  p->FindTarget();
  EXPECT_EQ(p->GetTarget(), nullptr);
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RecordingProjectile* q = Shot();
  q->m_bFindTarget = true;
  q->m_sCollisionType = 1;
  q->Fire(hkvVec3(100, 0, 0), owner);
  q->FindTarget();
  EXPECT_EQ(q->GetTarget(), nullptr);
}

// ---------------------------------------------------------------- walls

TEST_F(Projectiles, WallsInTheGameAndInTheEditor) {
  // A block rising 100 above the ground from x 200.
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(200, -100, 0), hkvVec3(400, 100, 100)), 1);
  struct Case {
    bool editor, navigation;
    hkvVec3 at;
    bool wall;
    uint8_t offWalkable;
  };
  const Case cases[] = {
      {false, true, {0, 0, 50}, false, 0},   // over flat ground
      {false, true, {300, 0, 50}, true, 0},  // the ground rises above
      {false, false, {0, 0, 50}, true, 1},   // off the walkable area
      {true, false, {0, 0, 50}, false, 0},   // the editor asks only the ground
      {true, true, {300, 0, 50}, true, 0},
  };
  for (const Case& c : cases) {
    const EditorScope editor(c.editor);
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    owner->m_bNavigation = c.navigation;
    RecordingProjectile* p = Shot(c.at);
    p->Fire(hkvVec3(100, 0, 0), owner);
    EXPECT_EQ(p->IsHitWall(), c.wall);
    EXPECT_EQ(owner->Count(10), c.wall ? 1 : 0);
    if (c.wall) {
      ASSERT_EQ(owner->Count(11), 1);
      EXPECT_EQ(owner->m_Msgs[0].explode.byOffWalkable, c.offWalkable);
      EXPECT_EQ(owner->m_Msgs[0].explode.pObject, nullptr);
    }
    owner->Remove();
    Frame();
  }
}

// ---------------------------------------------------------------- one end per projectile

TEST_F(Projectiles, EveryRoadEndsOnce) {
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(200, -100, 0), hkvVec3(400, 100, 250)), 1);
  enum Road { WALL_BY_INTERVAL, WALL_IN_STATUS, LIFE_AND_RANGE, HIT_THEN_LIFE, ATTACHED_LIFE };
  for (Road road : {WALL_BY_INTERVAL, WALL_IN_STATUS, LIFE_AND_RANGE, HIT_THEN_LIFE, ATTACHED_LIFE}) {
    VTestHandle<RuleMover> owner = Mover(hkvVec3(0, 0, 0), 1);
    VTestHandle<RecordingProjectile> p = Shot(hkvVec3(0, 0, 100));
    switch (road) {
      case WALL_BY_INTERVAL:  // the wall hit's collision reaches the explosion, which ends it
        p->m_fStatusInterval = 0.5f;
        p->SetPosition(hkvVec3(300, 0, 100));
        break;
      case WALL_IN_STATUS:
        p->SetPosition(hkvVec3(300, 0, 100));
        break;
      case LIFE_AND_RANGE:
        p->m_fLifeTime = 0.1f;
        p->m_fMaxRange = 1.0f;
        break;
      case HIT_THEN_LIFE:
        Mover(hkvVec3(0, 0, 0), 2);
        p->m_fLifeTime = 0.1f;
        break;
      case ATTACHED_LIFE:
        p->m_sHitMode = 1;
        p->m_fLifeTime = 0.1f;
        break;
    }
    p->Fire(hkvVec3(100, 0, 0), owner);
    if (road == ATTACHED_LIFE) p->SetAttachInfo(owner, "Fx_Middle");
    p->SetPosition(p->GetPosition() + hkvVec3(5, 0, 0));
    EXPECT_TRUE(p->Tick(0.1f)) << road;
    QV_SKIP_IF_TAKEN(owner);
    p->Tick(0.1f);
    QV_SKIP_IF_TAKEN(owner);
    EXPECT_EQ(owner->Count(10), 1) << road;
    EXPECT_TRUE(p->IsDisposing()) << road;
    Frame();
    QV_SKIP_IF_TAKEN(owner);
    EXPECT_EQ(owner->Count(10), 1) << road;
    owner->Remove();
    Frame();
  }
}

TEST_F(Projectiles, ResetMakesItNewButKeepsTheSearchSwitch) {
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  RecordingProjectile* p = Shot();
  p->m_bFindTarget = true;
  p->m_sCollisionType = 6;
  p->m_fLifeTime = 0.05f;
  p->m_HitIds = {1, 2};
  p->Fire(hkvVec3(100, 0, 0), owner);
  EXPECT_TRUE(p->Tick(0.1f));
  EXPECT_TRUE(p->IsEnded());
  p->ResetProjectile();
  EXPECT_FALSE(p->IsEnded());
  EXPECT_TRUE(p->m_bFindTarget);
  EXPECT_EQ(p->m_sCollisionType, 2);
  EXPECT_TRUE(p->m_HitIds.empty());
  EXPECT_EQ(p->GetOwner(), nullptr);
  EXPECT_FALSE(p->m_bFired);
  EXPECT_FLOAT_EQ(p->m_BoundingBox.m_vMax.x, 10.0f);
}

TEST_F(Projectiles, AResetShotStandsStillAndFliesItsNewWayWhenFiredAgain) {
  VTestHandle<GameProjectile> p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
  p->m_sCollisionType = 3;  // no status check every frame
  p->InitHavokPhysics();
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  Frames(5);
  QV_SKIP_IF_TAKEN(p);
  ASSERT_NEAR(p->GetPosition().x, 50.0f, 1e-3f);
  p->ResetProjectile();
  EXPECT_EQ(p->GetRigidBody(), nullptr);
  EXPECT_EQ(p->GetComponentOfType<vHavokRigidBody>(), nullptr);  // the body goes, not only its pointer
  Frames(5);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(50, 0, 500), 1e-3f));
  // Set up and fired again, along y.
  p->m_sCollisionType = 3;
  p->InitHavokPhysics();
  p->Fire(hkvVec3(0, 100, 0), nullptr);
  Frames(10);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(50, 100, 500), 1e-3f));
}

TEST_F(Projectiles, AnIntervalShotThatSticksInAWallEndsInTheSameTick) {
  // A block rising 100 above the ground from x 200; the shot flies into it.
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(200, -100, 0), hkvVec3(400, 100, 100)), 1);
  for (short hitMode : {1, 2}) {
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    RecordingProjectile* p = Shot(hkvVec3(300, 0, 50));
    p->m_sHitMode = hitMode;
    p->m_fStatusInterval = 0.5f;
    p->m_fLifeTime = 10.0f;
    p->Fire(hkvVec3(100, 0, 0), owner);
    // The wall test sticks it (it stops where it is), then the tick ends it at once:
    // the life-over road, with the explosion of a stuck shot of hit mode 1 first.
    EXPECT_TRUE(p->Tick(0.1f)) << hitMode;
    EXPECT_TRUE(p->m_bAttached) << hitMode;
    EXPECT_TRUE(p->IsEnded()) << hitMode;
    EXPECT_TRUE(p->IsDisposing()) << hitMode;
    EXPECT_EQ(owner->Count(10), 1) << hitMode;
    EXPECT_EQ(p->m_iExplodes, hitMode == 1 ? 1 : 0) << hitMode;
    EXPECT_EQ(owner->Count(11), hitMode == 1 ? 1 : 0) << hitMode;
    owner->Remove();
    Frame();
  }
}

TEST_F(Projectiles, APiercingShotSkipsWhomItHitWhateverTheOrderOfItsRecord) {
  // The record of hit characters may be written by the host too: the walk reads it
  // as it stands, and what the walk adds counts at once.
  RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
  for (uint32_t i = 0; i < 6; ++i) Mover(hkvVec3(100 + (float)i, 0, 0), 10 + i);
  RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
  p->m_bPierce = true;
  p->m_iMaxPierceCount = 100;
  p->Fire(hkvVec3(100, 0, 0), owner);
  p->m_HitIds = {14, 11};
  p->ThinkProjectileStatus(false);
  EXPECT_EQ(p->m_HitIds, (std::vector<uint32_t>{14, 11, 10, 12, 13, 15}));
  EXPECT_EQ(p->m_iExplodes, 4);
  p->ThinkProjectileStatus(false);  // everybody was hit: nobody again
  EXPECT_EQ(p->m_iExplodes, 4);
  p->m_HitIds = {12};  // the host forgets all but one
  p->ThinkProjectileStatus(false);
  EXPECT_EQ(p->m_iExplodes, 9);
  EXPECT_EQ(p->m_HitIds, (std::vector<uint32_t>{12, 10, 11, 13, 14, 15}));
}

TEST_F(Projectiles, HandlersThatResetTheShotOrLetCharactersGoDuringItsCheckAreSafe) {
  // A piercing shot hits four characters in one check; each hit reaches the owner
  // (message 11), whose handler at the first hit resets the shot, or lets the second
  // character go (hub member 1: the manager's list closes up under the walk).
  for (bool reset : {true, false}) {
    RuleMover* owner = Mover(hkvVec3(0, 0, 0), 1);
    std::vector<RuleMover*> line;
    for (uint32_t i = 0; i < 4; ++i) line.push_back(Mover(hkvVec3(100 + (float)i, 0, 0), 10 + i));
    RecordingProjectile* p = Shot(hkvVec3(100, 0, 100));
    p->m_bPierce = true;
    p->m_iMaxPierceCount = 100;
    p->Fire(hkvVec3(100, 0, 0), owner);
    bool first = true;
    owner->m_OnMessage = [&, p, reset](int id) {
      if (id != 11 || !first) return;
      first = false;
      if (reset) {
        p->ResetProjectile();
        return;
      }
      VGameObjectDeletedDataObject_cl gone(&QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted, line[1]);
      QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.TriggerCallbacks(&gone);
    };
    p->ThinkProjectileStatus(false);
    if (reset) {
      // The reset shot is as new: nothing of the check that was running is left in it.
      EXPECT_EQ(p->m_iExplodes, 1);
      EXPECT_TRUE(p->m_HitIds.empty());
      EXPECT_FALSE(p->m_bFired);
    } else {
      EXPECT_EQ(p->m_iExplodes, 3);
      EXPECT_EQ(p->m_HitIds, (std::vector<uint32_t>{10, 12, 13}));
    }
    owner->m_OnMessage = nullptr;
    for (RuleMover* m : line) m->Remove();
    owner->Remove();
    if (!p->IsDisposing()) p->Remove();
    Frame();
  }
}

// ---------------------------------------------------------------- debug drawing

namespace {
// What the projectile draws for one render hook entry (the host passes the hook on).
VisFrameRecord_cl DrawnAt(GameProjectile* p, unsigned int entry, VCallback* sender = &Vision::Callbacks.OnRenderPassHook) {
  Vision::Renderer.GetFrameRecord().Clear();
  VisRenderHookDataObject_cl hook(sender, entry);
  p->OnHandleCallback(&hook);
  return Vision::Renderer.GetFrameRecord();
}
int Shapes(const VisFrameRecord_cl& rec) { return rec.Count("cylinder") + rec.Count("sphere") + rec.Count("box") + rec.Count("cone"); }
}  // namespace

TEST_F(Projectiles, DebugDrawingShowsTheVelocityAndEachEmitter) {
  MainRenderer renderer;
  auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
  p->m_fRadius = 15.0f;
  p->InitHavokPhysics();
  p->SetParticle("Particles\\Emitters.xml");
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  VisParticleEffect_cl* effect = p->GetParticleEffect();
  ASSERT_NE(effect, nullptr);
  effect->SetScaling(2.0f);
  effect->SetPosition(hkvVec3(5, 6, 7));  // the cache follows the effect, not the projectile
  const VisFrameRecord_cl rec = DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY);

  // The velocity: from the body along its velocity, radius 10.
  const auto cylinder = rec.GetEntries("cylinder");
  ASSERT_EQ(cylinder.size(), 1u);
  EXPECT_EQ(cylinder[0].m_sText, "80FFFF00");
  const float c[8] = {0, 0, 500, 100, 0, 0, 10, (float)VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u).m_iPacked};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(cylinder[0].m_fValues[i], c[i]) << i;

  // One shape per group by its emitter (the point draws nothing), scaled with the
  // effect and turned with it (its yaw is the projectile's + 90: x turns to y).
  EXPECT_EQ(Shapes(rec), 4);
  const auto sphere = rec.GetEntries("sphere");
  ASSERT_EQ(sphere.size(), 1u);
  EXPECT_EQ(sphere[0].m_sText, "80FFFF00");
  EXPECT_TRUE(hkvVec3(sphere[0].m_fValues[0], sphere[0].m_fValues[1], sphere[0].m_fValues[2]).isEqual(hkvVec3(5, 6, 7), 1e-4f));
  EXPECT_FLOAT_EQ(sphere[0].m_fValues[3], 50.0f);
  const auto box = rec.GetEntries("box");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_TRUE(hkvVec3(box[0].m_fValues[0], box[0].m_fValues[1], box[0].m_fValues[2]).isEqual(hkvVec3(5 + 20, 6 - 40, 7 - 10), 1e-3f));
  EXPECT_TRUE(hkvVec3(box[0].m_fValues[3], box[0].m_fValues[4], box[0].m_fValues[5]).isEqual(hkvVec3(5 - 20, 6 + 40, 7 + 10), 1e-3f));
  const auto cone = rec.GetEntries("cone");
  ASSERT_EQ(cone.size(), 1u);
  const float k[7] = {5, 6, 7, 0, 240, 0, 30};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(cone[0].m_fValues[i], k[i], 1e-3f) << i;
  for (const VisFrameRecordEntry_t& e : rec.GetEntries()) EXPECT_EQ(e.m_sText.substr(0, 2), "80") << e.m_sKind;

  // The cache holds where the effect was drawn.
  EXPECT_TRUE(p->GetDebugPosition().isEqual(hkvVec3(5, 6, 7), 0.0f));
  EXPECT_TRUE(p->GetDebugOrientation().isEqual(effect->GetOrientation(), 0.0f));
  EXPECT_FLOAT_EQ(p->GetDebugOrientation().x, p->GetOrientation().x + 90.0f);

  // Without a rigid body only the emitters.
  auto* q = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
  q->SetParticle("Particles\\Emitters.xml");
  q->Fire(hkvVec3(100, 0, 0), nullptr);
  const VisFrameRecord_cl bodiless = DrawnAt(q, VRH_PRE_TRANSPARENT_PASS_GEOMETRY);
  EXPECT_EQ(bodiless.Count("cylinder"), 0);
  EXPECT_EQ(Shapes(bodiless), 3);
}

TEST_F(Projectiles, DebugDrawingNeedsTheEntryAFlightEffectAndTheMainContext) {
  auto renderer = std::make_unique<MainRenderer>();
  auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
  p->InitHavokPhysics();
  p->SetParticle("Particles\\Emitters.xml");
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  ASSERT_EQ(Shapes(DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY)), 4);
  ASSERT_NE(p->GetParticleEffect(), nullptr);  // the host may reset the shot at a call out of the drawing
  p->GetParticleEffect()->SetPosition(hkvVec3(1, 2, 3));
  // Other entries and other callbacks draw nothing.
  for (unsigned int entry : {VRH_PRE_RENDERING, VRH_POST_OPAQUE_GEOMETRY, VRH_PRE_SCREENMASKS, VRH_AFTER_RENDERING})
    EXPECT_EQ(Shapes(DrawnAt(p, entry)), 0) << entry;
  EXPECT_EQ(Shapes(DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY, &Vision::Callbacks.OnWorldInit)), 0);
  // Without the main render context nothing is drawn and nothing is cached.
  renderer.reset();
  EXPECT_EQ(Shapes(DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY)), 0);
  EXPECT_TRUE(p->GetDebugPosition().isEqual(hkvVec3(0, 0, 500), 0.0f));
  // Without a flight effect neither.
  renderer = std::make_unique<MainRenderer>();
  p->SetParticle("");
  EXPECT_EQ(Shapes(DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY)), 0);
  EXPECT_TRUE(p->GetDebugPosition().isEqual(hkvVec3(0, 0, 500), 0.0f));
}

// ---------------------------------------------------------------- physics, light, path, wall marks

// A projectile's rigid body is one of its components: a host may take it off (all of the
// projectile's components, or that one) and free it or keep it. From then on the projectile
// has no body: GetRigidBody answers null, and firing (which sets the body's velocity) and the
// debug drawing (which shows it) touch none.
TEST_F(Projectiles, ARigidBodyTheHostTookOffIsTheProjectilesNoMore) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept by the host" : "freed");
    MainRenderer renderer;
    VTestHandle<GameProjectile> p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
    p->InitHavokPhysics();
    QV_SKIP_IF_TAKEN(p);
    VSmartPtr<vHavokRigidBody> held = p->GetRigidBody();
    ASSERT_NE(held, nullptr);
    const VWeakRef<vHavokRigidBody> body = held.GetPtr();
    if (!kept) held = nullptr;
    if (kept) p->RemoveComponent(body.Get());
    else p->RemoveAllComponents();
    QV_SKIP_IF_TAKEN(p);
    EXPECT_EQ(body.Get() != nullptr, kept);
    EXPECT_EQ(p->GetRigidBody(), nullptr);
    p->Fire(hkvVec3(100, 0, 0), nullptr);
    QV_SKIP_IF_TAKEN(p);
    if (kept) {
      EXPECT_TRUE(held->GetLinearVelocity().isZero(0.0f));  // not the projectile's to set
    }
    EXPECT_EQ(DrawnAt(p, VRH_PRE_TRANSPARENT_PASS_GEOMETRY).Count("cylinder"), 0);
    p->Remove();
    Frame();
  }
}

TEST_F(Projectiles, TheRigidBodyMovesThePlainProjectile) {
  VTestHandle<GameProjectile> p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
  p->m_fRadius = 15.0f;
  p->InitHavokPhysics();
  VTestHandle<vHavokRigidBody> body = p->GetRigidBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetShapeType(), vHavokRigidBody::ShapeType_SPHERE);
  EXPECT_FLOAT_EQ(body->GetRadius(), 15.0f);
  EXPECT_EQ(body->GetMotionType(), vHavokRigidBody::MotionType_KEYFRAMED);
  EXPECT_EQ(body->GetQualityType(), 6);
  EXPECT_EQ(vHavokPhysicsModule::GetLayer(body->GetCollisionFilterInfo()), 20);
  p->m_sCollisionType = 3;  // no status check every frame
  p->Fire(hkvVec3(100, 0, 0), nullptr);
  Frames(10);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_NEAR(p->GetPosition().x, 100.0f, 1e-3f);
  // The light follows.
  p->InitProjectileLight();
  ASSERT_NE(p->GetLight(), nullptr);
  EXPECT_EQ(p->GetLight()->GetType(), VIS_LIGHT_POINT);
  EXPECT_FLOAT_EQ(p->GetLight()->GetRadius(), 5000.0f);
  Frames(10);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_NEAR(p->GetLight()->GetPosition().x, 200.0f, 1e-3f);
}

TEST_F(Projectiles, OffsetsOfThePathWrap) {
  auto* p = Make<GameProjectile>("GameProjectile");
  EXPECT_TRUE(p->GetOffsetDelta(0, 1).isZero());
  VSmartPtr<VisAnimSequence_cl> path = new VisAnimSequence_cl(VIS_MODELANIM_SKELETAL);
  path->SetLength(1.0f);
  path->AddMotionDeltaKey(0.05f, hkvVec3(1, 0, 0));
  path->AddMotionDeltaKey(0.5f, hkvVec3(10, 0, 0));
  path->AddMotionDeltaKey(0.95f, hkvVec3(100, 0, 0));
  p->SetPathAnimInfo(path);
  EXPECT_FLOAT_EQ(p->GetOffsetDelta(0.0f, 0.5f).x, 11.0f);   // 0 < t <= 0.5
  EXPECT_FLOAT_EQ(p->GetOffsetDelta(0.5f, 0.9f).x, 0.0f);
  EXPECT_FLOAT_EQ(p->GetOffsetDelta(0.9f, 0.1f).x, 101.0f);  // wrapped
}

TEST_F(Projectiles, WallmarksAlignOnSurfacesOrAreProjected) {
  auto* p = Make<GameProjectile>("GameProjectile");
  WinCRT::srand(1);
  // Against the ground from above: aligned.
  p->PrintWallmark(hkvVec3(0, 0, 0), hkvVec3(0, 0, 1), hkvVec3(0, 0, -1), 0.0f, 10.0f);
  EXPECT_EQ(p->GetWallmarkCount(), 1);
  // In the air: nothing to lie on, projected.
  p->PrintWallmark(hkvVec3(0, 0, 1000), hkvVec3(0, 0, 1), hkvVec3(0, 0, -1), 0.0f, 10.0f);
  EXPECT_EQ(p->GetProjectedWallmarkCount(), 1);
  ASSERT_EQ(VWallmarkManager::GlobalManager().GetParticleWallmarkCount(), 1);
  const VParticleWallmark* w = VWallmarkManager::GlobalManager().GetParticleWallmark(0);
  EXPECT_FLOAT_EQ(w->GetPosition().z, 0.0f);
  EXPECT_FLOAT_EQ(w->GetLifeTime(), 5.0f);
  EXPECT_GE(w->GetSize(), 10.0f);
  EXPECT_LE(w->GetSize(), 25.0f);
}

// Making an effect's mesh or its effect anew calls out: a mesh of a model that does not load
// warns, the former effect's disposal is heard by its components, and so is a game particle's
// placing at its show. A host that makes them anew there (SetMeshInfo, Fire, Install, Show)
// gets one of each: the one made meanwhile goes, and once the object is gone nothing of it
// is left in the game, nor counted as left by its maker when every entity goes.
TEST_F(Projectiles, AMeshOrEffectMadeAnewWhileOneIsMadeLeavesOneAndNoneBehind) {
  TempDir dir;
  {
    std::ofstream out(dir.File("Broken.model"), std::ios::binary);
    out << "<model><surface";  // not well-formed: its load warns
  }
  VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  const auto inGame = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  const char* kEffect = "Particles\\Forever.xml";
  // Each case makes its object, has the host make the mesh or effect anew while one is made,
  // and answers the object and the effects and entities it then has in the game.
  struct Made {
    VTestHandle<VisBaseEntity_cl> object;
    int effects, entities;
  };
  struct Case {
    const char* name;
    std::function<Made()> make;
  } cases[] = {
      {"a projectile's mesh made anew at its warning",
       [&] {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
         WarningAction host([p] { p->SetMeshInfo("Mover\\Boxy"); });
         p->SetMeshInfo("Broken");
         EXPECT_NE(p->GetMeshEntity(), nullptr);
         return Made{p, 0, 2};  // the projectile and one mesh
       }},
      {"a projectile fired again as its flight effect goes",
       [&] {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 500));
         p->SetParticle(kEffect);
         p->Fire(hkvVec3(100, 0, 0), nullptr);
         // The host may reset the shot at a call out of its firing: then there is no effect.
         VisParticleEffect_cl* const flight = p->GetParticleEffect();
         EXPECT_NE(flight, nullptr);
         if (flight) flight->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([p] { p->Fire(hkvVec3(100, 0, 0), nullptr); })));
         p->Fire(hkvVec3(100, 0, 0), nullptr);
         EXPECT_NE(p->GetParticleEffect(), nullptr);
         return Made{p, 1, 1};
       }},
      {"a trap installed again as its effect goes",
       [&] {
         FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3(0, 0, 0));
         t->SetParticle(TRAP_PARTICLE_TRAP, kEffect);
         t->Install(hkvVec3(0, 0, 0), nullptr);
         // The host may reset the trap at a call out of its install: then there is no effect.
         VisParticleEffect_cl* const placed = t->GetParticleEffect(TRAP_PARTICLE_TRAP);
         EXPECT_NE(placed, nullptr);
         if (placed) placed->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([t] { t->Install(hkvVec3(0, 0, 0), nullptr); })));
         t->Install(hkvVec3(0, 0, 0), nullptr);
         EXPECT_NE(t->GetParticleEffect(TRAP_PARTICLE_TRAP), nullptr);
         return Made{t, 1, 1};
       }},
      {"a chain fired again as a link's particle goes",
       [&] {
         auto* c = Make<ChainLightning>("ChainLightning");
         AttackJudgmentTrigger trigger;
         trigger.m_fLinkCount = 3.0f;
         c->SetActionEvent(&trigger);
         c->SetParticle(kEffect);
         c->Fire(hkvVec3(), hkvVec3(0, -1, 0), nullptr);
         // The host may remove or reset the chain at a call out of its firing: then its links are gone.
         const SChainEffect* const first = c->GetChainEffect(0);
         EXPECT_TRUE(first && first->particle);
         if (first && first->particle)
           first->particle->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([c] { c->Fire(hkvVec3(), hkvVec3(0, -1, 0), nullptr); })));
         c->Fire(hkvVec3(), hkvVec3(0, -1, 0), nullptr);
         for (int i = 0; i < 3; ++i) {
           const SChainEffect* const link = c->GetChainEffect(i);
           EXPECT_TRUE(link && link->particle) << i;
         }
         return Made{c, 3, 1};
       }},
      {"a game particle shown again as its show places it",
       [&] {
         VisBaseEntity_cl* anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
         auto* g = Make<GameParticleEffect_cl>("GameParticleEffect_cl");
         g->SetParticleObjectFile(kEffect, true);
         g->AttachToEntity(anchor);
         const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
         g->AddComponent(hook);
         hook->m_OnMove = [g] { g->Show(); };
         g->Show();
         EXPECT_NE(g->GetParticleEffect(), nullptr);
         anchor->Remove();
         return Made{g, 1, 1};
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int effectsBefore = effects.GetEffectCount();
    const int entitiesBefore = inGame();
    const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
    const Made made = k.make();
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore + made.effects);
    EXPECT_EQ(inGame(), entitiesBefore + made.entities);
    made.object->Remove();
    Frame();
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
    EXPECT_EQ(inGame(), entitiesBefore);
    Vision::Game.DisposeAllEntities();
    EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
  }
}
