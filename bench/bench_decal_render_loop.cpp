// The decal render loop's frame: picking the visible groups that the decal
// manager holds out of everything the context sees, sorting and drawing them.
// Half of the visible groups are decals; the cost must grow linearly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Components/DecalParticle/DecalParticleManager.h"
#include "Components/DecalParticle/DecalParticleRenderLoop.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"

namespace {
void BM_DecalRenderLoopFrame(benchmark::State& state) {
  const int visible = (int)state.range(0);
  std::vector<VSmartPtr<ParticleGroupBase_cl>> groups;
  DecalParticleManager& manager = DecalParticleManager::GlobalManager();
  VisRenderContextPtr context = new VisRenderContext_cl(false);
  IVisVisibilityCollectorPtr collector = new VisionVisibilityCollector_cl();
  context->SetVisibilityCollector(collector);
  for (int i = 0; i < visible; ++i) {
    ParticleGroupBase_cl* g = new ParticleGroupBase_cl();
    groups.emplace_back(g);
    if (i % 2 == 0) manager.Add(g);
    collector->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, g);
  }
  context->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  VSmartPtr<DecalParticleRenderLoop> loop = new DecalParticleRenderLoop();
  for (auto _ : state) {
    loop->OnDoRenderLoop(nullptr);
    state.PauseTiming();
    VisRenderer_cl::GetInstance().GetFrameRecord().Clear();  // one frame's record at a time
    state.ResumeTiming();
  }
  if (loop->GetParticleGroups().GetNumEntries() != (visible + 1) / 2) state.SkipWithError("wrong groups drawn");
  state.SetItemsProcessed(state.iterations() * visible);
  manager.Clear();
}
BENCHMARK(BM_DecalRenderLoopFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace
