#include "HostProjectiles.h"

#include <cmath>
#include <cstring>

#include "Effects/Bullet.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GuidedMissile.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "HostMonster.h"
#include "HostMonsterManager.h"
#include "HostPlayer.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Vision/Vision.h"

namespace {
constexpr unsigned char kEnemies = 3;  // the reaction type of the player's shots: its enemies
constexpr int kMaxFlightFrames = 90;

// The last explosion record the player received (for the mark of the wall shot).
bool s_bRecord = false;
DRExplodeInfo_t s_LastRecord;

const char* NameOf(const VisTypedEngineObject_cl* o) {
  const CMover* m = vdynamic_cast<CMover>(const_cast<VisTypedEngineObject_cl*>(o));
  return m ? const_cast<CMover*>(m)->GetName() : (o ? "an object" : "none");
}

hkvVec3 Head(CMover* m) {
  hkvVec3 p;
  hkvQuat r;
  if (m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, r, false)) return p + hkvVec3(0, 0, 25);
  return m->GetPosition() + hkvVec3(0, 0, 190);
}

hkvVec3 Chest(CMover* m) {
  hkvVec3 p;
  hkvQuat r;
  if (m->GetBoneWorldSpaceTransformation2("Bip01 Spine1", p, r, false)) return p;
  return m->GetPosition() + hkvVec3(0, 0, 100);
}

// A shot of the player: its class, start, velocity and hit radius.
template <class T>
T* Shoot(const char* className, HostPlayer* player, const hkvVec3& from, const hkvVec3& velocity, float radius) {
  T* p = static_cast<T*>(Vision::Game.CreateEntity(className, from));
  if (!p) return nullptr;
  p->m_byFaction = kEnemies;
  p->m_fRadius = radius;
  p->m_fLifeTime = 3.0f;
  p->m_sExplodeParticleFile = "Particles\\Spark.xml";
  p->m_sExplodeSound = "Weapon/Hit";
  return p;
}

// Runs frames until the shot has gone (or the limit).
bool FlyOut(const VisBaseEntityWeakRef& shot, float frameTime) {
  for (int f = 0; f < kMaxFlightFrames && shot.IsValid(); ++f)
    if (!Vision::RunFrame(frameTime)) return false;
  return !shot.IsValid();
}
}  // namespace

void HostProjectiles::OnOwnerMessage(CMover* owner, int id, intptr_t paramA, intptr_t paramB) {
  (void)paramB;
  if (id == VProjectileBase_cl::MSG_PROJECTILE_END && paramA) {
    const auto* shot = reinterpret_cast<VisTypedEngineObject_cl*>(paramA);
    HostTimeline::Event("%s receives message 10: its %s ends", owner->GetName(), shot->GetTypeId()->GetName());
  } else if (id == VProjectileBase_cl::MSG_COLLIDE_EXPLODE && paramA) {
    const auto* e = reinterpret_cast<const DRExplodeInfo_t*>(paramA);
    s_LastRecord = *e;
    s_bRecord = true;
    HostTimeline::Event("%s receives message 11: at (%.0f, %.0f, %.0f), direction (%.0f, %.0f, %.0f), object %s, piercing %d, hit part %d, off walkable %d",
                        owner->GetName(), e->vPosition.x, e->vPosition.y, e->vPosition.z, e->vDirection.x, e->vDirection.y, e->vDirection.z,
                        NameOf(e->pObject), e->byPiercing, e->byHitPart, e->byOffWalkable);
  } else if (id == VTrapBase_cl::MSG_TRAP_LIFE_OVER && paramA) {
    HostTimeline::Event("%s receives message 13: its trap's life is over", owner->GetName());
  }
}

bool HostProjectiles::Run(HostPlayer* pPlayer, HostMonsterManager& monsters, float frameTime) {
  if (!pPlayer) return false;
  HostMonster* found[2] = {};
  const VisEntityCollection_cl* all = monsters.GetEntityOfAll();
  for (int i = 0, n = 0; i < all->GetNumEntries() && n < 2; ++i)
    if (auto* m = vdynamic_cast<HostMonster>(all->GetEntry(i)); m && !m->IsDisposing()) found[n++] = m;
  if (!found[0] || !found[1]) return false;
  // The player and the two monsters are held weakly across the frames; a shot that
  // finds one of them gone after its flight ends the phase.
  HostHeldObject<HostPlayer> player(pPlayer, "player", "projectiles and the trap");
  HostHeldObject<HostMonster> first(found[0], "a monster", "projectiles and the trap");
  HostHeldObject<HostMonster> second(found[1], "a monster", "projectiles and the trap");
  auto allThere = [&] { return player.Check() && first.Check() && second.Check(); };
  second.Get()->SetHealth(40, 100);
  pPlayer->SetName("Player");
  // Shots start in front of the player, clear of its own capsule (the ground probe
  // of a projectile meets every capsule under it).
  auto muzzleToward = [&](const hkvVec3& target) {
    hkvVec3 flat = target - player.Get()->GetPosition();
    flat.z = 0.0f;
    return player.Get()->GetPosition() + flat.getNormalized() * 50.0f + hkvVec3(0, 0, 120);
  };
  bool ok = true;

  // A bullet at the first monster's chest.
  {
    const hkvVec3 muzzle = muzzleToward(first.Get()->GetPosition());
    const hkvVec3 dir = (Chest(first.Get()) - muzzle).getNormalized();
    Bullet* b = Shoot<Bullet>("Bullet", player.Get(), muzzle, dir * 1200.0f, 25.0f);
    if (!b) return false;
    b->Fire(dir * 1200.0f, player.Get());
    HostTimeline::Event("player fires a bullet at %s", first.Get()->GetName());
    VisBaseEntityWeakRef shot(b);
    ok = FlyOut(shot, frameTime) && ok;
  }
  if (!allThere()) return ok;

  // A guided missile fired upward that searches its own target: the weakest monster.
  {
    const hkvVec3 muzzle = muzzleToward(player.Get()->GetPosition() + hkvVec3(-100, 0, 0));
    GuidedMissile* g = Shoot<GuidedMissile>("GuidedMissile", player.Get(), muzzle, hkvVec3(0, 0, 600), 25.0f);
    if (!g) return false;
    g->m_bFindTarget = true;
    g->m_byTargetPriority = VProjectileBase_cl::PRIORITY_LOWEST_HP;
    g->m_fTargetInterval = 1.0f / 30.0f;
    g->m_fTurnRate = 1440.0f;
    g->Fire(hkvVec3(0, 0, 600), player.Get());
    HostTimeline::Event("player fires a guided missile upward, searching the weakest target");
    const VWeakRef<GuidedMissile> shot(g);
    bool told = false;
    for (int f = 0; f < kMaxFlightFrames && shot.IsValid(); ++f) {
      if (!Vision::RunFrame(frameTime)) return false;
      if (GuidedMissile* missile = shot.Get(); !told && missile && missile->GetTarget()) {
        told = true;
        auto* t = vdynamic_cast<CMover>(missile->GetTarget());
        HostTimeline::Event("guided missile takes %s as its target (health %lld of %lld)", t ? t->GetName() : "?", t ? (long long)t->GetHP() : 0LL,
                            t ? (long long)t->GetMaxHP() : 0LL);
      }
    }
    ok = !shot.IsValid() && told && ok;
  }
  if (!allThere()) return ok;

  // A piercing shot along the line through both monsters' heads, above their
  // capsules (the ground probe of a projectile takes a capsule under it for a wall).
  {
    const hkvVec3 a = Head(first.Get()), c = Head(second.Get());
    const hkvVec3 dir = (c - a).getNormalized();
    const hkvVec3 from = a - dir * 150.0f;
    Bullet* p = Shoot<Bullet>("Bullet", player.Get(), from, dir * 900.0f, 30.0f);
    if (!p) return false;
    p->SetPierce(true);
    p->SetMaxPierceCount(2);
    p->SetExplodeWhilePiercing(true);
    p->m_fMaxRange = (c - from).getLength() + 150.0f;
    p->Fire(dir * 900.0f, player.Get());
    HostTimeline::Event("player fires a piercing shot through %s and %s", first.Get()->GetName(), second.Get()->GetName());
    VisBaseEntityWeakRef shot(p);
    ok = FlyOut(shot, frameTime) && ok;
  }
  if (!allThere()) return ok;

  // A shot into the wall ahead; the host leaves a bullet mark where it hit.
  {
    const hkvVec3 from = player.Get()->GetPosition() + hkvVec3(-60, 60, 40);
    Bullet* w = Shoot<Bullet>("Bullet", player.Get(), from, hkvVec3(900, 0, 0), 10.0f);
    if (!w) return false;
    w->Fire(hkvVec3(900, 0, 0), player.Get());
    HostTimeline::Event("player fires at the wall");
    s_bRecord = false;
    VisBaseEntityWeakRef shot(w);
    for (int f = 0; f < kMaxFlightFrames && shot.IsValid(); ++f) {
      if (s_bRecord && !s_LastRecord.pObject) {
        // Still alive in the frame of its message? Mark before it goes.
        break;
      }
      if (!Vision::RunFrame(frameTime)) return false;
    }
    if (s_bRecord && !s_LastRecord.pObject) {
      // The shot is found inside the wall: the mark goes where it came in.
      const hkvVec3 at = s_LastRecord.vPosition - s_LastRecord.vDirection.getNormalized() * 20.0f;
      auto* marker = static_cast<GameProjectile*>(Vision::Game.CreateEntity("GameProjectile", s_LastRecord.vPosition));
      const int aligned = VWallmarkManager::GlobalManager().GetParticleWallmarkCount();
      marker->PrintWallmark(at, hkvVec3(-1, 0, 0), hkvVec3(1, 0, 0), 360.0f, 10.0f);
      HostTimeline::Event("bullet mark at the wall: %s", VWallmarkManager::GlobalManager().GetParticleWallmarkCount() > aligned ? "laid on the surface" : "projected");
      marker->Remove();
    } else {
      HostTimeline::Event("the wall shot hit no wall");
      ok = false;
    }
    ok = FlyOut(shot, frameTime) && ok;
  }
  if (!allThere()) return ok;

  // A trap at the first monster's feet: it acts on it once a second and explodes at the end of its life.
  {
    FlareHole_cl* trap = FlareHole_cl::CreateTrapObj(hkvVec3());
    if (!trap) return false;
    trap->SetExplodeType(0);
    trap->SetExplodeFaction(FlareHole_cl::FACTION_ENEMIES);
    SRangeInfo range;
    range.fOuterRadius = 40.0f;
    range.fAngle = 360.0f;
    range.fHeight = 300.0f;
    range.fOffsetZ = -50.0f;
    trap->SetExplodeRange(range);
    trap->SetParticle(TRAP_PARTICLE_TRAP, "Particles\\HandGlow.xml");
    trap->SetParticle(TRAP_PARTICLE_EXPLODE, "Particles\\Blast.xml");
    VTrapObjectTemplate_t templ;
    templ.fLifeTime = 3.5f;
    templ.fInfluenceRadius = 20.0f;
    templ.fInfluenceInterval = 1.0f;
    templ.vPosition = first.Get()->GetPosition();
    templ.pOwner = player.Get();
    trap->Install(templ);
    HostTimeline::Event("player installs a trap at %s's feet: life %.1f s, influence every %.1f s", first.Get()->GetName(), templ.fLifeTime,
                        templ.fInfluenceInterval);
    VisBaseEntityWeakRef shot(trap);
    for (int f = 0; f < 200 && shot.IsValid(); ++f)
      if (!Vision::RunFrame(frameTime)) return false;
    HostTimeline::Event("the trap %s", shot.IsValid() ? "is still there" : "is gone after its explosion");
    ok = !shot.IsValid() && ok;
  }
  return ok;
}
