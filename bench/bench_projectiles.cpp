// The projectile's and the trap's walks over 1,000 managed characters (a grid 40
// wide, 100 apart, with hit cylinders, on a ground box): the status check of a
// projectile between characters (the five nearest kept and tested, then the wall
// test), the target search by the lowest health ratio, the trap's influence walk
// and its explosion check. Then the frames of a trap with every character of a crowd
// of 1,000 or 4,000 inside it (its think: the influence walk and the influence
// times of everybody inside), and of a piercing shot that has gone through a crowd of
// 1,000 or 4,000 (its status check: every character is looked up among those it hit).
// Items are managed characters: the time per item is the time per character and walk
// or frame, and stays flat as the crowd grows. The counter "allocs" is the number of
// allocations per walk or frame in the timed loop (operator new is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Characters/CMover.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameProjectile.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/Vision.h"
#include "BenchAllocations.h"

using bench::g_Allocations;

namespace {
// A character with the game's rules of the sample: health by its number, enemies of the owner.
class RuleMover : public CMover {
 public:
  int64_t GetHP() override { return 10 + (GetID() % 90); }
  int64_t GetMaxHP() override { return 100; }
  bool GetNaviHeight(hkvVec3&, float) override { return true; }
  V_DECLARE_DYNCREATE(RuleMover)
};

class Manager : public VObjectManagerBase_cl {
 public:
  Manager() { SetInstance(this); }
  ~Manager() override { SetInstance(nullptr); }
};
}  // namespace
V_IMPLEMENT_DYNCREATE(RuleMover, CMover, &Vision::GetEngineModule())

namespace {
constexpr int kCount = 1000;
constexpr float kSpacing = 100.0f;

struct Crowd {
  Manager* manager = nullptr;
  RuleMover* owner = nullptr;
  explicit Crowd(int count = kCount) {
    Vision::Init();
    vHavokPhysicsModule::GetInstance()->AddStaticBox(hkvAlignedBBox(hkvVec3(-1000, -1000, -50), hkvVec3(5000, 11000, 0)), 1);
    manager = new Manager();
    for (int i = 0; i < count; ++i) {
      auto* m = static_cast<RuleMover*>(Vision::Game.CreateEntity("RuleMover", hkvVec3((float)(i % 40) * kSpacing, (float)(i / 40) * kSpacing, 0)));
      m->SetID((uint32_t)i + 1);
      m->SetType(i == 0 ? 1 : 2);
      m->SetHitCylinder(20.0f, 180.0f);
      manager->AppendEntity((unsigned long)i, m);
    }
    owner = static_cast<RuleMover*>(manager->GetEntityOfAll()->GetEntry(0));
    Vision::RunFrame(1.0f / 60.0f);
  }
  ~Crowd() {
    delete manager;
    Vision::DeInit();
  }
};

void Finish(benchmark::State& state, long long allocationsBefore, int items = kCount) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["allocs"] = state.iterations() ? (double)(g_Allocations - allocationsBefore) / (double)state.iterations() : 0.0;
}

// A projectile of the owner in the middle of the grid, between four characters.
GameProjectile* Shot(Crowd& crowd) {
  auto* p = static_cast<GameProjectile*>(Vision::Game.CreateEntity("GameProjectile", hkvVec3(2050, 1250, 100)));
  p->SetThinkFunctionStatus(FALSE);
  p->m_byFaction = 3;  // the owner's enemies
  p->Fire(hkvVec3(100, 0, 0), crowd.owner);
  return p;
}

void BM_StatusCheck(benchmark::State& state) {
  Crowd crowd;
  GameProjectile* p = Shot(crowd);
  const long long before = g_Allocations;
  for (auto _ : state) p->ThinkProjectileStatus(false);
  Finish(state, before);
  if (p->IsEnded()) state.SkipWithError("the projectile hit something");
}
BENCHMARK(BM_StatusCheck);

void BM_FindTarget(benchmark::State& state) {
  Crowd crowd;
  GameProjectile* p = Shot(crowd);
  p->m_bFindTarget = true;
  p->m_byTargetPriority = VProjectileBase_cl::PRIORITY_LOWEST_HP;
  const long long before = g_Allocations;
  for (auto _ : state) {
    p->m_fFindTargetDelay = 0.0f;
    p->FindTarget();
  }
  Finish(state, before);
  if (!p->GetTarget()) state.SkipWithError("no target found");
}
BENCHMARK(BM_FindTarget);

FlareHole_cl* Trap(Crowd& crowd, short type, float influenceRadius = 150.0f) {
  FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
  t->SetThinkFunctionStatus(FALSE);
  t->SetExplodeType(type);
  SRangeInfo range;
  range.fOuterRadius = 150.0f;
  range.fAngle = 360.0f;
  range.fHeight = 300.0f;
  range.fOffsetZ = -50.0f;
  t->SetExplodeRange(range);
  VTrapObjectTemplate_t templ;
  templ.fLifeTime = 1e6f;
  templ.fInfluenceRadius = influenceRadius;
  templ.fInfluenceInterval = 1.0f;
  templ.vPosition.set(2000, 1200, 0);
  templ.pOwner = crowd.owner;
  t->Install(templ);
  return t;
}

void BM_TrapInfluence(benchmark::State& state) {
  Crowd crowd;
  FlareHole_cl* t = Trap(crowd, 0);
  hkvVec3 centre = t->GetInfluenceCenter();
  float radius = t->GetInfluenceRadius();
  const long long before = g_Allocations;
  for (auto _ : state) t->UpdateInfluence(centre, radius);
  Finish(state, before);
  state.counters["inside"] = t->m_InsideEntities.GetNumEntries();
}
BENCHMARK(BM_TrapInfluence);

void BM_TrapExplodeCheck(benchmark::State& state) {
  Crowd crowd;
  FlareHole_cl* t = Trap(crowd, 4);
  const long long before = g_Allocations;
  bool hit = false;
  for (auto _ : state) hit = t->CheckExplode(false);
  Finish(state, before);
  state.counters["hit"] = t->m_HitEntities.GetNumEntries();
  if (!hit) state.SkipWithError("nobody in range");
}
BENCHMARK(BM_TrapExplodeCheck);

// A trap whose influence sphere holds the whole crowd, one frame of its think after
// every character has been told once (their influence times are all known).
void BM_TrapFrameWithEverybodyInside(benchmark::State& state) {
  const int count = (int)state.range(0);
  Crowd crowd(count);
  FlareHole_cl* t = Trap(crowd, 0, 20000.0f);
  Vision::RunFrame(1.0f / 60.0f);  // the timer's step for the think
  for (int i = 0; i < 3; ++i) t->ThinkFunction();
  if ((int)t->GetInfluenceTimes().size() != count - 1) state.SkipWithError("not everybody is inside");
  const long long before = g_Allocations;
  for (auto _ : state) t->ThinkFunction();
  Finish(state, before, count);
  state.counters["inside"] = t->m_InsideEntities.GetNumEntries();
}
BENCHMARK(BM_TrapFrameWithEverybodyInside)->Arg(1000)->Arg(4000);

// A piercing shot that has hit the whole crowd: its status check finds every character
// among those it hit and tests nobody again.
void BM_PiercingShotThroughTheCrowd(benchmark::State& state) {
  const int count = (int)state.range(0);
  Crowd crowd(count);
  GameProjectile* p = Shot(crowd);
  p->SetPierce(true);
  p->SetMaxPierceCount(1 << 30);
  const VisEntityCollection_cl* all = crowd.manager->GetEntityOfAll();
  // Hit in the order the shot met them, which is not the manager's order.
  for (int i = all->GetNumEntries() - 1; i >= 0; --i)
    if (all->GetEntry(i) != crowd.owner) p->m_HitIds.push_back(static_cast<CMover*>(all->GetEntry(i))->GetID());
  p->ThinkProjectileStatus(false);
  const size_t hits = p->m_HitIds.size();
  const long long before = g_Allocations;
  for (auto _ : state) p->ThinkProjectileStatus(false);
  Finish(state, before, count);
  if (p->m_HitIds.size() != hits || p->IsEnded()) state.SkipWithError("the shot hit somebody again");
}
BENCHMARK(BM_PiercingShotThroughTheCrowd)->Arg(1000)->Arg(4000);
}  // namespace
