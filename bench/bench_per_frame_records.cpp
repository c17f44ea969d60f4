// Per-frame work that must stay linear and allocate nothing once warm:
// - the characters' hit-collision drawing (a hit cylinder and four hit spheres per
//   character redrawn every frame as scope records: the latest shape of each key), and
//   the visualiser alone, replacing records against removing and registering them;
// - attack decisions over a character's hit spheres (a bone look-up per sphere);
// - a sound start once the manager's record of starts is full;
// - the character particle manager's frame walk over idle components.
// Items are records, spheres, starts or components per iteration; the counter
// "allocs" is the allocations per iteration.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "Base/VHashString.h"
#include "Characters/CMover.h"
#include "Characters/tagATTACK_AREA.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Sound/VFmodManager.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
const char* const kSphereBones[] = {"Bip01 Head", "Bip01 Spine1", "Bip01 L UpperArm", "Bip01 Pelvis"};

struct Characters {
  std::vector<CMover*> movers;
  Characters(int n, int spheres) {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    Vision::Init();
    for (int i = 0; i < n; ++i) {
      auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3((float)(i % 40) * 100.0f, (float)(i / 40) * 100.0f, 0)));
      m->SetType(1);
      m->SetName("BenchCharacter");
      m->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      m->SetHitCylinder(40.0f, 180.0f);
      for (int s = 0; s < spheres; ++s) m->RegisterHitCollision(kSphereBones[s % 4], 15.0f, s % 4 + 1, hkvVec3());
      movers.push_back(m);
    }
    Vision::RunFrame(kFrame);
  }
  ~Characters() {
    VScopeVisualizer::GlobalManager().RemoveAllScopeVisual();
    Vision::DeInit();
  }
};

// Every character redraws its hit cylinder and four hit spheres, as its frame does
// with the hit collision shown.
void BM_HitCollisionRedrawn(benchmark::State& state) {
  Characters crowd((int)state.range(0), 4);
  for (int warm = 0; warm < 3; ++warm)
    for (CMover* m : crowd.movers) m->RenderHitCollision();
  const long long before = bench::g_Allocations;
  for (auto _ : state)
    for (CMover* m : crowd.movers) m->RenderHitCollision();
  state.counters["allocs"] = benchmark::Counter((double)(bench::g_Allocations - before) / (double)state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0) * 5);
}
BENCHMARK(BM_HitCollisionRedrawn)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000);

// The visualiser alone: n cylinder records of one character redrawn unchanged, by
// replacing each key's record (arg 1) or by removing and registering it (arg 0, which
// builds each mesh and display object again).
void BM_ScopeRecordsRedrawn(benchmark::State& state) {
  Characters one(1, 0);
  VScopeVisualizer& v = VScopeVisualizer::GlobalManager();
  const int n = (int)state.range(0);
  std::vector<VString> keys;
  for (int i = 0; i < n; ++i) keys.push_back(VString::Formatted("BenchCharacter_%d_Record", i));
  VScopeInfo_t r;
  r.m_iShape = SCOPE_SHAPE_CYLINDER;
  r.m_fRadius = 40.0f;
  r.m_fHeight = 180.0f;
  r.m_fHalfAngle = 360.0f;
  r.m_pOwner = one.movers[0];
  const bool replace = state.range(1) != 0;
  auto frame = [&] {
    for (const VString& key : keys) {
      if (replace) {
        v.ReplaceScopeInfo(r, key);
      } else {
        v.DeRegisterScopeInfo(VHashString::GetHash(key));
        v.RegisterScopeInfo(r, key);
      }
    }
  };
  frame();
  frame();
  const long long before = bench::g_Allocations;
  for (auto _ : state) frame();
  state.counters["allocs"] = benchmark::Counter((double)(bench::g_Allocations - before) / (double)state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScopeRecordsRedrawn)->Args({1000, 0})->Args({1000, 1})->Args({4000, 0})->Args({4000, 1});

// An attack decision over a character with many hit spheres (each found by its bone).
void BM_HitSpheresDecision(benchmark::State& state) {
  Characters one(1, (int)state.range(0));
  CMover* m = one.movers[0];
  tagATTACK_AREA area;
  area.byShape = ATTACK_AREA_CIRCLE;
  area.fCenterX = 1000.0f;  // out of reach: every sphere is tried
  area.fOuterRadius = 10.0f;
  area.fTopZ = 1000.0f;
  area.fBottomZ = -1000.0f;
  m->IsAttackDecision(&area);
  const long long before = bench::g_Allocations;
  for (auto _ : state) benchmark::DoNotOptimize(m->IsAttackDecision(&area));
  state.counters["allocs"] = benchmark::Counter((double)(bench::g_Allocations - before) / (double)state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HitSpheresDecision)->Arg(16)->Arg(256);

// A sound start with the record of starts full.
void BM_SoundStartWithAFullRecord(benchmark::State& state) {
  static bool s_bRoots = (VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false), true);
  (void)s_bRoots;
  Vision::Init();
  VFmodManager& sound = VFmodManager::GlobalManager();
  VFmodEventPtr e = sound.CreateEvent("Sounds/DR_Project", "Player/Swing");
  if (!e) {
    state.SkipWithError("no sample sound event");
    Vision::DeInit();
    return;
  }
  e->SetName("bench swing");
  for (int i = 0; i < VFmodManager::MAX_STARTED_RECORDS + 16; ++i) e->Start();
  const long long before = bench::g_Allocations;
  for (auto _ : state) e->Start();
  state.counters["allocs"] = benchmark::Counter((double)(bench::g_Allocations - before) / (double)state.iterations());
  state.SetItemsProcessed(state.iterations());
  e = nullptr;
  Vision::DeInit();
}
BENCHMARK(BM_SoundStartWithAFullRecord);

// The particle manager's frame over idle components (owners without animation).
void BM_ParticleManagerWalk(benchmark::State& state) {
  Vision::Init();
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  manager.OneTimeInit();
  for (int i = 0; i < state.range(0); ++i) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    e->AddComponent(new VCharacterParticleComponent("vForge"));
  }
  IVisCallbackDataObject_cl update(&Vision::Callbacks.OnPerFrameSceneUpdate);
  manager.OnHandleCallback(&update);
  const long long before = bench::g_Allocations;
  for (auto _ : state) manager.OnHandleCallback(&update);
  state.counters["allocs"] = benchmark::Counter((double)(bench::g_Allocations - before) / (double)state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Vision::DeInit();
  manager.OneTimeDeInit();
}
BENCHMARK(BM_ParticleManagerWalk)->Arg(100)->Arg(1000);
}  // namespace
