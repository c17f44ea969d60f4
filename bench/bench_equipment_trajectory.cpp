// The weapon trajectory's update at 250 segments: one frame of a swinging blade in
// spline mode (one raw sample, five spline points, the mesh rebuilt), with the
// default sustainment time and with one long enough that the whole ring is drawn,
// and a frame of recorded-motion replay.
#include <benchmark/benchmark.h>

#include <vector>

#include "Base/VFileAccessManager.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
struct TrajectoryEngine {
  TrajectoryEngine() {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Init();
  }
  ~TrajectoryEngine() {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
};

// A blade that swings around its character: one frame of the ribbon per iteration.
void BM_TrajectoryUpdate(benchmark::State& state) {
  TrajectoryEngine engine;
  VisBaseEntity_cl* blade = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Item\\Weapon\\SwingBlade.model");
  auto* ribbon = new WeaponTrajectoryComponent();
  blade->AddComponent(ribbon);
  ribbon->SetSegmentCount(250, (int)state.range(1));
  ribbon->SetSustainmentTime(state.range(0) ? 1000.0f : 0.3f);
  if (state.range(1) <= 1) ribbon->SetSavedData(std::vector<hkvVec3>(1000), std::vector<hkvMat3>(1000));
  ribbon->SetActivate(1);
  float t = 0.0f;
  int frame = 0;
  for (auto _ : state) {
    t += 1.0f / 30.0f;  // the character's animation time goes on: every frame samples
    blade->SetOrientation(hkvVec3(12.0f * (float)(++frame % 30), 0, 0));
    ribbon->UpdateTrajectory(t);
    benchmark::DoNotOptimize(ribbon->GetMeshBuffer()->GetPrimitiveCount());
  }
  state.counters["primitives"] = (double)ribbon->GetMeshBuffer()->GetPrimitiveCount();
}
// (whole ring drawn, split count)
BENCHMARK(BM_TrajectoryUpdate)->Args({0, 5})->Args({1, 5})->Args({1, 1})->Unit(benchmark::kMicrosecond);
}  // namespace
