// Chain lightning over 1,000 managed characters (a 40 x 25 grid, 100 apart, with hit
// cylinders, on a ground box): the next-target search (the five nearest kept and
// tested against the search area), the chain status at a link's head (the same walk
// and the head's hit test), and one tick of a chain with 10 links whose targets it
// has all reached (every link placed with its particle and laser). Then whole frames
// of a chain of 1,000 or 4,000 links, each with its particle row (a row is driven by
// its own per-frame callback), between ten characters. The counter "allocs" is the
// number of allocations per call or frame in the timed loop (operator new is
// counted); items are managed characters for the walks, links for the tick and rows
// for the frames.
#include <benchmark/benchmark.h>

#include "Base/VFileAccessManager.h"
#include "BenchAllocations.h"
#include "Characters/CMover.h"
#include "Effects/ChainLightning.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/Vision.h"

using bench::g_Allocations;

namespace {
// A character of the sample's rules: living, and every other one the owner's enemy.
class ChainMover : public CMover {
 public:
  int64_t GetHP() override { return 100; }
  int CheckReactionTarget(int, CMover* other, bool) override { return other != this ? 1 : 0; }
  int IsCanHit(int, int) override { return 1; }
  V_DECLARE_DYNCREATE(ChainMover)
};

class Manager : public VObjectManagerBase_cl {
 public:
  Manager() { SetInstance(this); }
  ~Manager() override { SetInstance(nullptr); }
};
}  // namespace
V_IMPLEMENT_DYNCREATE(ChainMover, CMover, &Vision::GetEngineModule())

namespace {
constexpr int kCount = 1000;
constexpr int kLinks = 10;
constexpr float kSpacing = 100.0f;

struct Crowd {
  Manager* manager = nullptr;
  ChainMover* owner = nullptr;
  explicit Crowd(int count = kCount) {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Init();
    vHavokPhysicsModule::GetInstance()->AddStaticBox(hkvAlignedBBox(hkvVec3(-1000, -1000, -50), hkvVec3(5000, 5000, 0)), 1);
    manager = new Manager();
    for (int i = 0; i < count; ++i) {
      auto* m = static_cast<ChainMover*>(Vision::Game.CreateEntity("ChainMover", hkvVec3((float)(i % 40) * kSpacing, (float)(i / 40) * kSpacing, 0)));
      m->SetID((uint32_t)i + 1);
      m->SetHitCylinder(20.0f, 180.0f);
      manager->AppendEntity((unsigned long)i, m);
    }
    owner = static_cast<ChainMover*>(manager->GetEntityOfAll()->GetEntry(count > 20 * 40 / 2 + 20 ? 20 * 40 / 2 + 20 : 0));
    Vision::RunFrame(1.0f / 60.0f);
  }
  ~Crowd() {
    delete manager;
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
};

AttackJudgmentTrigger Trigger(int mode) {
  AttackJudgmentTrigger t;
  t.m_sShape = 2;
  t.m_vOffset.set(0, 0, -100);
  t.m_fRadius = 400.0f;
  t.m_fHeight = 400.0f;
  t.m_fHeadHitHalfHeight = 10.0f;
  t.m_iHitCheck = 1;
  t.m_iChainMode = mode;
  t.m_fLinkCount = (float)kLinks;
  t.m_fFollowRadius = 400.0f;
  return t;
}

ChainLightning* Chain(Crowd& crowd, int mode) {
  auto* c = static_cast<ChainLightning*>(Vision::Game.CreateEntity("ChainLightning", crowd.owner->GetPosition()));
  AttackJudgmentTrigger t = Trigger(mode);
  c->SetActionEvent(&t);
  c->Fire(crowd.owner->GetPosition(), hkvVec3(1, 0, 0), crowd.owner);
  c->SetThinkFunctionStatus(FALSE);
  return c;
}

void Finish(benchmark::State& state, long long allocationsBefore, int items) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["allocs"] = state.iterations() ? (double)(g_Allocations - allocationsBefore) / (double)state.iterations() : 0.0;
}

void BM_NextTargetSearch(benchmark::State& state) {
  Crowd crowd;
  ChainLightning* c = Chain(crowd, 0);
  c->CheckNextTarget();
  if (c->m_TargetedEntities.GetNumEntries() != 1) state.SkipWithError("no target found");
  const long long before = g_Allocations;
  for (auto _ : state) {
    c->m_TargetedEntities.Clear();
    c->CheckNextTarget();
  }
  Finish(state, before, kCount);
}
BENCHMARK(BM_NextTargetSearch);

void BM_ChainStatus(benchmark::State& state) {
  Crowd crowd;
  ChainLightning* c = Chain(crowd, 0);
  // The head between four characters: nobody within its reach, every call walks all.
  c->GetChainEffect(0)->head = crowd.owner->GetPosition() + hkvVec3(50, 50, 85);
  const long long before = g_Allocations;
  for (auto _ : state) c->ThinkChainStatus(0);
  Finish(state, before, kCount);
  if (c->m_iHitCount != 0) state.SkipWithError("a character was hit");
}
BENCHMARK(BM_ChainStatus);

void BM_TickTenLinks(benchmark::State& state) {
  Crowd crowd;
  auto* c = static_cast<ChainLightning*>(Vision::Game.CreateEntity("ChainLightning", crowd.owner->GetPosition()));
  AttackJudgmentTrigger t = Trigger(3);  // seeks nothing by itself: the targets are given
  c->SetActionEvent(&t);
  c->SetParticle("Particles\\Spark.xml");
  c->SetLaser("Particles\\Beam.xml", nullptr);
  c->Fire(crowd.owner->GetPosition(), hkvVec3(1, 0, 0), crowd.owner);
  c->SetThinkFunctionStatus(FALSE);
  for (int i = 0; i < kLinks; ++i) {
    VisBaseEntity_cl* target = crowd.manager->GetEntityOfAll()->GetEntry(i * 3);
    c->AddTarget(target);
    c->m_ChainedEntities.AppendEntry(target);
  }
  c->m_iHitCount = kLinks;
  c->Tick(0.0f);
  const long long before = g_Allocations;
  for (auto _ : state) c->Tick(1.0f / 60.0f);
  Finish(state, before, kLinks);
  if (!c->GetChainEffect(kLinks - 1)->laser) state.SkipWithError("no laser");
}
BENCHMARK(BM_TickTenLinks);

void BM_FrameWithChainRows(benchmark::State& state) {
  const int rows = (int)state.range(0);
  Crowd crowd(10);
  auto* c = static_cast<ChainLightning*>(Vision::Game.CreateEntity("ChainLightning", crowd.owner->GetPosition()));
  AttackJudgmentTrigger t = Trigger(3);  // seeks nothing by itself
  t.m_fLinkCount = (float)rows;
  t.m_fRowPlay = 1e9f;  // the rows play as long as the benchmark runs
  c->SetActionEvent(&t);
  c->SetContinuity("Particles\\Beam.xml", "Particles\\Beam.xml");
  c->Fire(crowd.owner->GetPosition(), hkvVec3(1, 0, 0), crowd.owner);
  for (int i = 0; i < 3; ++i) Vision::RunFrame(1.0f / 60.0f);
  int made = 0;
  for (int i = 0; i < c->GetChainEffectCount(); ++i) made += c->GetChainEffect(i)->continuity ? 1 : 0;
  if (made != rows) state.SkipWithError("not every link has its row");
  const long long before = g_Allocations;
  for (auto _ : state) Vision::RunFrame(1.0f / 60.0f);
  Finish(state, before, rows);
}
BENCHMARK(BM_FrameWithChainRows)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
}  // namespace
