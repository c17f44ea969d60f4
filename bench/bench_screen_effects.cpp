// The screen effects of the game over a scene of characters: the forward renderer in
// slot 0 holds the texture copy, radial blur (steady), screen blur (cycling),
// critical-shot blur (pulsing), screen texture animation, screen filter (Vintage) and
// the debug view (depth); one of them is shown at a time (or all at once), over 25 or
// 100 running characters in view. Measured per frame: the engine's whole frame
// (think, animation, visibility, every context in priority order) and the library's
// own cost (the shown effects' Execute, which writes the constants and records the
// draws). After the warm-up frames nothing is allocated: "allocs_per_frame" must stay 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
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
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
// A character of the scene, set up like the host's player.
class BenchScreenCharacter : public CMover {
 public:
  V_DECLARE_DYNCREATE(BenchScreenCharacter)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(BenchScreenCharacter, CMover, &Vision::GetEngineModule())

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 3;

enum eEffect { EFFECT_COPY, EFFECT_RADIAL, EFFECT_SCREEN_BLUR, EFFECT_CRITICAL, EFFECT_ANIMATION, EFFECT_FILTER, EFFECT_DEBUG, EFFECT_COUNT };
const char* const kEffectNames[EFFECT_COUNT] = {"texture copy", "radial blur", "screen blur", "critical-shot blur", "screen texture animation",
                                                "screen filter", "debug view"};
const int kDrawsOf[EFFECT_COUNT] = {1, 1, 4, 1, 2, 1, 1};
constexpr int kAllEffects = EFFECT_COUNT;  // the argument that shows every effect at once

// The engine running with the forward renderer in slot 0, every screen effect on it
// (the chosen ones shown, the others switched off) and the characters in view.
class ScreenEffectScene {
 public:
  ScreenEffectScene(int iShown, int iCharacters) {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);  // a game without a debugger: the debugger output goes nowhere
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Init();
    Vision::Video.Initialize(1280, 720);
    m_spNode = new VForwardRenderingSystem();
    m_spNode->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, m_spNode);
    SystemOption::GetInstance()->SetRadialBlur(true);
    m_spCopy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
    m_spNode->AddComponent(m_spCopy);
    m_spCopy->InitializePostProcessor();
    m_Effects[EFFECT_COPY] = m_spCopy;
    m_Effects[EFFECT_RADIAL] = m_spRadial = new VRadialBlur(m_spNode);
    m_Effects[EFFECT_SCREEN_BLUR] = m_spBlur = new VScreenBlur(m_spNode);
    m_Effects[EFFECT_CRITICAL] = m_spCritical = new VCriticalShotedBlur(m_spNode);
    m_Effects[EFFECT_ANIMATION] = m_spAnimation = new VScreenTextureAnimation(m_spNode);
    m_Effects[EFFECT_FILTER] = m_spFilter = new VPostProcessScreenFilter(m_spNode);
    m_Effects[EFFECT_DEBUG] = m_spDebug = new VPostProcessDebug(m_spNode);
    for (int e = 0; e < EFFECT_COUNT; ++e)
      if (iShown == e || iShown == kAllEffects) Show(e);
      else m_Effects[e]->SetActive(false);
    // The characters run on the spot in rows in front of the camera.
    for (int i = 0; i < iCharacters; ++i) {
      auto* c = static_cast<BenchScreenCharacter*>(
          Vision::Game.CreateEntity("BenchScreenCharacter", hkvVec3(400.0f + (float)(i / 10) * 60.0f, (float)(i % 10) * 60.0f - 270.0f, 0.0f)));
      c->SetType(1);
      c->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      c->ChangeSequence("B_Run", 1);
      m_Characters.push_back(c);
    }
    // The first frames make the record's, the passes' and the engine's storage.
    for (int i = 0; i < kWarmUpFrames; ++i) Vision::RunFrame(kFrame);
  }
  ~ScreenEffectScene() {
    for (VPostProcessingBaseComponent* pp : m_Effects) pp->DeInitializePostProcessor();
    m_spNode->RemoveAllComponents();
    Vision::DeInit();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
  }
  ScreenEffectScene(const ScreenEffectScene&) = delete;
  ScreenEffectScene& operator=(const ScreenEffectScene&) = delete;

  VPostProcessingBaseComponent* GetEffect(int e) const { return m_Effects[e]; }
  static int DrawsLastFrame() {
    int n = 0;
    for (const VisDrawRecord_t& d : Vision::Renderer.GetLastFrameRecord().GetDraws()) n += d.m_sKind == "quad" ? 1 : 0;
    return n;
  }

 private:
  void Show(int e) {
    m_Effects[e]->SetActive(true);
    switch (e) {
      case EFFECT_RADIAL:
        m_spRadial->ShowEffect();
        m_spRadial->m_ePlayType = VRadialBlur::PLAY_STATIC;
        break;
      case EFFECT_SCREEN_BLUR:
        m_spBlur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
        m_spBlur->ShowEffect(SCREENBLUR_LOOP, 0.5f);
        break;
      case EFFECT_CRITICAL:
        m_spCritical->ShowEffect(true);
        m_spCritical->m_fIncreaseTime = 1.0e6f;  // a rise that lasts: it draws every frame
        break;
      case EFFECT_ANIMATION: m_spAnimation->ShowEffect(true); break;
      case EFFECT_FILTER:
        m_spFilter->ShowEffect(true);
        m_spFilter->SetType(SCREENFILTER_VINTAGE);
        break;
      case EFFECT_DEBUG:
        m_spDebug->m_eType = VPostProcessDebug::DEBUG_DEPTHMAP;
        m_spDebug->ShowEffect(true);
        break;
      default: break;
    }
  }

  VSmartPtr<VForwardRenderingSystem> m_spNode;
  VSmartPtr<VCopyPostProcess> m_spCopy;
  VSmartPtr<VRadialBlur> m_spRadial;
  VSmartPtr<VScreenBlur> m_spBlur;
  VSmartPtr<VCriticalShotedBlur> m_spCritical;
  VSmartPtr<VScreenTextureAnimation> m_spAnimation;
  VSmartPtr<VPostProcessScreenFilter> m_spFilter;
  VSmartPtr<VPostProcessDebug> m_spDebug;
  VPostProcessingBaseComponent* m_Effects[EFFECT_COUNT] = {};
  std::vector<BenchScreenCharacter*> m_Characters;
};

int ExpectedDraws(int iShown) {
  if (iShown != kAllEffects) return kDrawsOf[iShown];
  int n = 0;
  for (int d : kDrawsOf) n += d;
  return n;
}

void Describe(benchmark::State& state) {
  const int shown = (int)state.range(0);
  state.SetLabel(std::string(shown == kAllEffects ? "every effect" : kEffectNames[shown]) + ", " + std::to_string(state.range(1)) + " characters");
}

// Reports the allocations of the measured frames; any at all is an error that names the count.
void ReportAllocations(benchmark::State& state, long long allocations) {
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  if (allocations == 0) return;
  static std::string s_sMessage;
  s_sMessage = "warm frames allocated " + std::to_string(allocations) + " times in " + std::to_string(state.iterations()) + " frames";
  state.SkipWithError(s_sMessage.c_str());
}

// The engine's whole frame: the characters' think and animation, the scene's visibility
// and every context in priority order, the shown effects drawing.
void BM_ScreenEffectFrame(benchmark::State& state) {
  const int shown = (int)state.range(0);
  ScreenEffectScene scene(shown, (int)state.range(1));
  Describe(state);
  if (ScreenEffectScene::DrawsLastFrame() != ExpectedDraws(shown)) state.SkipWithError("the shown effect did not draw");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) Vision::RunFrame(kFrame);
  ReportAllocations(state, bench::g_Allocations.load() - before);
  state.counters["draws"] = ScreenEffectScene::DrawsLastFrame();
}

// The library's own cost per frame: the shown effects' Execute alone, each in its context,
// the engine's draw recording included; the frame record is emptied and the timer moved
// on outside the timing.
void BM_ScreenEffectOwnCost(benchmark::State& state) {
  const int shown = (int)state.range(0);
  ScreenEffectScene scene(shown, (int)state.range(1));
  Describe(state);
  std::vector<VPostProcessingBaseComponent*> order;
  for (int e = 0; e < EFFECT_COUNT; ++e)
    if (e == shown || shown == kAllEffects) order.push_back(scene.GetEffect(e));
  auto execute = [&] {
    for (VPostProcessingBaseComponent* pp : order) {
      pp->GetTargetContext()->Activate();
      VisRenderContext_cl::PerformPendingContextSwitch();
      pp->Execute();
    }
  };
  execute();  // the passes' first draws in this record
  Vision::Renderer.GetFrameRecord().Clear();
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = bench::g_Allocations.load();
    execute();
    allocations += bench::g_Allocations.load() - before;
    state.PauseTiming();
    if ((int)Vision::Renderer.GetFrameRecord().GetDraws().size() != ExpectedDraws(shown)) state.SkipWithError("the shown effect did not draw");
    Vision::Renderer.GetFrameRecord().Clear();
    Vision::GetTimer()->Advance(kFrame);
    state.ResumeTiming();
  }
  ReportAllocations(state, allocations);
}

// The same frame with every effect switched off: what the engine's frame costs around them.
void BM_FrameWithoutScreenEffects(benchmark::State& state) {
  ScreenEffectScene scene(-1, (int)state.range(0));
  state.SetLabel(std::to_string(state.range(0)) + " characters");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) Vision::RunFrame(kFrame);
  state.counters["allocs_per_frame"] = (double)(bench::g_Allocations.load() - before) / (double)state.iterations();
}

void EffectsAndCharacters(benchmark::internal::Benchmark* b) {
  for (int characters : {25, 100})
    for (int e = 0; e <= kAllEffects; ++e) b->Args({e, characters});
}
BENCHMARK(BM_ScreenEffectFrame)->Apply(EffectsAndCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenEffectOwnCost)->Apply(EffectsAndCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutScreenEffects)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);
}  // namespace
