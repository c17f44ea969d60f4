// One frame with every screen effect of the game active on the forward renderer: the
// texture copy, radial blur (steady), screen blur (cycling), critical-shot blur
// (pulsing), screen texture animation, screen filter (Vintage) and the debug view
// (depth). Measured: the engine's whole frame, and the library's own cost per frame
// (the effects' Execute, which writes the constants and records the draws). After the
// first frame nothing is allocated: the counter "allocs_per_frame" must stay 0.
#include <benchmark/benchmark.h>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
// The forward renderer in slot 0 with every screen effect shown on it.
struct AllScreenEffects {
  VSmartPtr<VForwardRenderingSystem> node;
  VSmartPtr<VCopyPostProcess> copy;
  VSmartPtr<VRadialBlur> radial;
  VSmartPtr<VScreenBlur> blur;
  VSmartPtr<VCriticalShotedBlur> critical;
  VSmartPtr<VScreenTextureAnimation> animation;
  VSmartPtr<VPostProcessScreenFilter> filter;
  VSmartPtr<VPostProcessDebug> debug;
  AllScreenEffects() {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);  // a game without a debugger: the debugger output goes nowhere
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Video.Initialize(1280, 720);
    node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, node);
    SystemOption::GetInstance()->SetRadialBlur(true);
    copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
    node->AddComponent(copy);
    copy->InitializePostProcessor();
    radial = new VRadialBlur(node);
    radial->ShowEffect();
    radial->m_ePlayType = VRadialBlur::PLAY_STATIC;
    blur = new VScreenBlur(node);
    blur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
    blur->ShowEffect(SCREENBLUR_LOOP, 0.5f);
    critical = new VCriticalShotedBlur(node);
    critical->ShowEffect(true);
    critical->m_fIncreaseTime = 1.0e6f;  // a rise that lasts: it draws every frame
    animation = new VScreenTextureAnimation(node);
    animation->ShowEffect(true);
    filter = new VPostProcessScreenFilter(node);
    filter->ShowEffect(true);
    filter->SetType(SCREENFILTER_VINTAGE);
    debug = new VPostProcessDebug(node);
    debug->m_eType = VPostProcessDebug::DEBUG_DEPTHMAP;
    debug->ShowEffect(true);
  }
  ~AllScreenEffects() {
    for (VPostProcessingBaseComponent* pp : std::initializer_list<VPostProcessingBaseComponent*>{copy, radial, blur, critical, animation, filter, debug})
      pp->DeInitializePostProcessor();
    node->RemoveAllComponents();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
  }
  int DrawsLastFrame() const { return (int)Vision::Renderer.GetLastFrameRecord().GetDraws().size(); }
};

const int kDrawsPerFrame = 11;  // copy, radial, 4 screen blur, critical, debug, filter, 2 texture animation

// The engine's frame: every context in priority order, each effect's Execute drawing.
void BM_ScreenEffectsFrame(benchmark::State& state) {
  AllScreenEffects effects;
  // The first frame: the record and the passes make their storage.
  Vision::GetTimer()->Advance(1.0f / 60.0f);
  Vision::Renderer.RenderFrame();
  if (effects.DrawsLastFrame() != kDrawsPerFrame) state.SkipWithError("not every screen effect drew");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    Vision::GetTimer()->Advance(1.0f / 60.0f);
    Vision::Renderer.RenderFrame();
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  state.counters["draws"] = effects.DrawsLastFrame();
  if (allocations != 0) state.SkipWithError("a frame allocated after the first");
}
BENCHMARK(BM_ScreenEffectsFrame)->Unit(benchmark::kMicrosecond);

// The library's own cost per frame: the effects' Execute alone, in the frame's order,
// each in its context, the engine's draw recording included; the frame record is
// emptied outside the timing.
void BM_ScreenEffectsLibraryOwnCost(benchmark::State& state) {
  AllScreenEffects effects;
  VPostProcessingBaseComponent* order[] = {effects.copy, effects.radial, effects.blur, effects.critical, effects.debug, effects.filter, effects.animation};
  auto executeAll = [&] {
    for (VPostProcessingBaseComponent* pp : order) {
      pp->GetTargetContext()->Activate();
      VisRenderContext_cl::PerformPendingContextSwitch();
      pp->Execute();
    }
  };
  Vision::GetTimer()->Advance(1.0f / 60.0f);
  executeAll();  // the first frame
  Vision::Renderer.GetFrameRecord().Clear();
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    executeAll();
    state.PauseTiming();
    if ((int)Vision::Renderer.GetFrameRecord().GetDraws().size() != kDrawsPerFrame) state.SkipWithError("not every screen effect drew");
    Vision::Renderer.GetFrameRecord().Clear();
    Vision::GetTimer()->Advance(1.0f / 60.0f);
    state.ResumeTiming();
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  if (allocations != 0) state.SkipWithError("a frame allocated after the first");
}
BENCHMARK(BM_ScreenEffectsLibraryOwnCost)->Unit(benchmark::kMicrosecond);

// The same frame with the effects switched off: what the engine's frame costs around them.
void BM_EngineFrameWithoutScreenEffects(benchmark::State& state) {
  AllScreenEffects effects;
  for (VPostProcessingBaseComponent* pp : std::initializer_list<VPostProcessingBaseComponent*>{effects.copy, effects.radial, effects.blur, effects.critical,
                                                                                     effects.animation, effects.filter, effects.debug})
    pp->SetActive(false);
  for (auto _ : state) {
    Vision::GetTimer()->Advance(1.0f / 60.0f);
    Vision::Renderer.RenderFrame();
  }
}
BENCHMARK(BM_EngineFrameWithoutScreenEffects)->Unit(benchmark::kMicrosecond);
}  // namespace
