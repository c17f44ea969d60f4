// Characters in the world, for 100 and 1,000 characters: one physics step of
// their character controllers (walking over ground with steps, a ramp and
// walls, among each other), the flying test, extra moving, and one attack area
// tested over every entity of a host's object manager with no and with four hit
// spheres. Items are characters (entities): the time per item is the time per
// character and frame. The counter "allocs" is the number of allocations per item
// in the timed loop (operator new is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Characters/CMover.h"
#include "Characters/tagATTACK_AREA.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"
#include "BenchAllocations.h"

using bench::g_Allocations;

namespace {
class WorldMover : public CMover {
 public:
  // A new frame for the flying test without running one.
  void ForgetFlyingTest() { m_iFlyingTestFrame = -1; }
  V_DECLARE_DYNCREATE(WorldMover)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(WorldMover, CMover, &Vision::GetEngineModule())

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 100.0f;

// The host's manager of the characters.
struct Manager : VObjectManagerBase_cl {
  Manager() { SetInstance(this); }
};

struct World {
  std::vector<WorldMover*> movers;
  vHavokPhysicsModule* physics = nullptr;
  Manager* manager = nullptr;

  World(int n, bool bones, int spheres) {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    Vision::Init();
    physics = vHavokPhysicsModule::GetInstance();
    manager = new Manager();
    // The same ground under every column of the crowd, whatever its length: steps
    // and walls, and a ramp, as strips along y.
    const int side = 32;
    const float extent = side * kSpacing;
    physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-500, -500, -50), hkvVec3(extent + 500, extent + 500, 0)), 1, VIS_TRACETYPE_TERRAIN);
    for (int i = 0; i < 8; ++i) {
      const float x = 100.0f + (float)i * 400.0f;
      physics->AddStaticBox(hkvAlignedBBox(hkvVec3(x, -500, 0), hkvVec3(x + 20, extent + 500, i % 2 ? 30.0f : 300.0f)), 1);
    }
    physics->AddStaticTriangle(hkvVec3(1000, -500, 0), hkvVec3(1300, -500, 120), hkvVec3(1300, extent + 500, 120), 1);
    physics->AddStaticTriangle(hkvVec3(1000, -500, 0), hkvVec3(1300, extent + 500, 120), hkvVec3(1000, extent + 500, 0), 1);
    for (int i = 0; i < n; ++i) {
      const hkvVec3 pos((float)(i % side) * kSpacing + 50.0f, (float)(i / side) * kSpacing + 50.0f, 0.0f);
      auto* m = static_cast<WorldMover*>(Vision::Game.CreateEntity("WorldMover", pos));
      m->SetType(2);
      if (bones) m->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      m->SetupPhysicsAndBound(10, 170, 1);
      m->SetCollisionEnable(1);
      m->SetLanded(0);
      const char* sphereBones[] = {"Bip01 Head", "Bip01 Pelvis", "Bip01 L Thigh", "Bip01 R Hand"};
      for (int s = 0; s < spheres; ++s) m->RegisterHitCollision(sphereBones[s], 12.0f, s + 1, hkvVec3());
      manager->AppendEntity(0, m);
      movers.push_back(m);
    }
    Vision::RunFrame(kFrame);  // standing, and the timer's step is one frame from here on
  }
  ~World() {
    delete manager;
    Vision::DeInit();
  }
};

void Finish(benchmark::State& state, long long allocationsBefore, int items) {
  const long long perIteration = state.iterations() * items;
  state.SetItemsProcessed(perIteration);
  state.counters["allocs"] = perIteration ? (double)(g_Allocations - allocationsBefore) / (double)perIteration : 0.0;
}

void BM_ControllerStep(benchmark::State& state) {
  World world((int)state.range(0), false, 0);
  int frame = 0;
  const long long before = g_Allocations;
  for (auto _ : state) {
    // Everyone walks a small square, a quarter of a second each way.
    const int leg = (frame++ / 15) % 4;
    const hkvVec3 step(leg == 0 ? 4.0f : (leg == 2 ? -4.0f : 0.0f), leg == 1 ? 4.0f : (leg == 3 ? -4.0f : 0.0f), 0.0f);
    for (WorldMover* m : world.movers) m->IncMotionDeltaUser(step);
    world.physics->OnRunPhysics(kFrame);
  }
  Finish(state, before, (int)state.range(0));
}
BENCHMARK(BM_ControllerStep)->Arg(100)->Arg(1000);

void BM_FlyingTest(benchmark::State& state) {
  World world((int)state.range(0), false, 0);
  int flying = 0;
  const long long before = g_Allocations;
  for (auto _ : state)
    for (WorldMover* m : world.movers) {
      m->ForgetFlyingTest();
      flying += m->IsFlying();
    }
  benchmark::DoNotOptimize(flying);
  Finish(state, before, (int)state.range(0));
}
BENCHMARK(BM_FlyingTest)->Arg(100)->Arg(1000);

void BM_ExtraMoving(benchmark::State& state) {
  World world((int)state.range(0), false, 0);
  for (WorldMover* m : world.movers) m->SetExtraMoving(m->GetPosition().x + 500.0f, m->GetPosition().y, 1e6f, 0);
  const long long before = g_Allocations;
  for (auto _ : state)
    for (WorldMover* m : world.movers) {
      m->ProcessExtraMoving();
      m->ResetMotionDelta();
    }
  Finish(state, before, (int)state.range(0));
}
BENCHMARK(BM_ExtraMoving)->Arg(100)->Arg(1000);

void BM_AttackAreaOverManagedEntities(benchmark::State& state) {
  const int n = (int)state.range(0), spheres = (int)state.range(1);
  World world(n, true, spheres);
  // A sector in the middle of the crowd, reaching a few hundred of them.
  tagATTACK_AREA area;
  area.byShape = ATTACK_AREA_SECTOR;
  area.fCenterX = 1600.0f;
  area.fCenterY = 150.0f;
  area.fDirX = 1.0f;
  area.fOuterRadius = 800.0f;
  area.fHalfAngle = 60.0f;
  area.fTopZ = 200.0f;
  area.fBottomZ = -50.0f;
  int hits = 0;
  // Once before the clock: the first bone query of a character computes its pose.
  for (int i = 0; i < world.manager->GetEntityOfAll()->GetNumEntries(); ++i)
    static_cast<CMover*>(world.manager->GetEntityOfAll()->GetEntry(i))->IsAttackDecision(&area);
  const long long before = g_Allocations;
  for (auto _ : state) {
    const VisEntityCollection_cl* all = world.manager->GetEntityOfAll();
    for (int i = 0; i < all->GetNumEntries(); ++i) {
      VisBaseEntity_cl* e = all->GetEntry(i);
      if (e && e->IsOfType(V_RUNTIME_CLASS(CMover))) hits += static_cast<CMover*>(e)->IsAttackDecision(&area) == 0 ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  Finish(state, before, n);
}
BENCHMARK(BM_AttackAreaOverManagedEntities)->Args({100, 0})->Args({1000, 0})->Args({100, 4})->Args({1000, 4});
}  // namespace
