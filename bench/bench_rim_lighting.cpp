// Custom rim lighting on many entities: per frame the manager's tick, the pre-pass
// (the loop's render pass drawing every entity with its constants) and the composite.
// Measured: the library's work per frame for 50, 100 and 200 entities (the engine's
// draw recording included; the frame record is emptied outside the timing). The
// counter "ns_per_entity" stays flat when the work grows linearly; after the first
// frame nothing is allocated ("allocs_per_frame" must stay 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/VCustomRimLightingManager.h"
#include "Renderer/VPostProcessCustomRimLighting.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
struct RimLitCrowd {
  VSmartPtr<VForwardRenderingSystem> node;
  VCustomRimLightingManager* manager = nullptr;
  std::vector<VisBaseEntity_cl*> entities;
  explicit RimLitCrowd(int count) {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Video.Initialize(320, 180);  // a small target: the engine's clears stay cheap
    node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, node);
    VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3(0, 0, 0));
    manager = new VCustomRimLightingManager();
    manager->CreatePostProcess(node);
    for (int i = 0; i < count; ++i) {
      VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100.0f + (float)i, (float)(i % 7), 0.0f),
                                                      "Character\\Player\\PC_A\\PC_A.model");
      VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
      e->SetAnimConfig(config);
      config->SetVertexAnimResult(new VisVertexAnimResult_cl());
      if (i % 2)
        manager->AddEntity(e, 1.0e6f, 0.8f, VColorRef(255, 128, (uint8_t)i, 255), 0.0f);
      else
        manager->AddSkillQuarterEntity(e, 1.0e6f, 1.0f, 2.0f, VColorRef((uint8_t)i, 0, 255, 255), 0);
      entities.push_back(e);
    }
  }
  ~RimLitCrowd() {
    delete manager;
    Vision::Game.DisposeAllEntities();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
  }
  // The library's part of a frame: tick, pre-pass, composite.
  void Frame() {
    manager->Tick(1.0f / 60.0f);
    VPostProcessCustomRimLighting* pp = manager->GetPostProcess();
    VisRenderContext_cl* prePass = pp->GetPrePassContext();
    prePass->Activate();
    VisRenderContext_cl::PerformPendingContextSwitch();
    prePass->GetRenderLoop()->OnDoRenderLoop(nullptr);
    pp->Execute();
  }
};

void BM_RimLightingLibraryWorkPerFrame(benchmark::State& state) {
  const int count = (int)state.range(0);
  RimLitCrowd crowd(count);
  crowd.Frame();  // the first frame: the record and the passes make their storage
  const int draws = (int)Vision::Renderer.GetFrameRecord().GetDraws().size();
  if (draws != count + 1) state.SkipWithError("not every entity drew");
  Vision::Renderer.GetFrameRecord().Clear();
  crowd.Frame();
  Vision::Renderer.GetFrameRecord().Clear();
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    crowd.Frame();
    state.PauseTiming();
    Vision::Renderer.GetFrameRecord().Clear();
    state.ResumeTiming();
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  state.counters["ns_per_entity"] = benchmark::Counter((double)state.iterations() * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (allocations != 0) state.SkipWithError("a frame allocated after the first");
}
BENCHMARK(BM_RimLightingLibraryWorkPerFrame)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
}  // namespace
