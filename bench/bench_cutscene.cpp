// Cut scenes: a frame of a cut scene of 20 layers of 500 clips, the camera
// evaluation of an animation of 16 cameras with 4,096 keys each, and reading a
// cut scene of 10,000 clips from its XML file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Base/VFileAccessManager.h"
#include "CutScene/CutScene.h"
#include "CutScene/CutSceneClip.h"
#include "CutScene/CutSceneGroup.h"
#include "CutScene/MaxCameraAnimation.h"
#include "CutScene/MaxCameraAnimationModifier.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
// The kinds that act without a scene: visibility, music, Flash, player, essence, movie.
const int kKinds[] = {CutSceneClip::VisiblePlayers, CutSceneClip::MuteBGM,      CutSceneClip::VisibleMonsterAll,
                      CutSceneClip::FlashController, CutSceneClip::MyPlayerAction, CutSceneClip::EssenceofDawn,
                      CutSceneClip::Movie};

// Layers of clips spread evenly over a 60-second time line.
void Fill(CutScene& cs, int layers, int clipsPerLayer) {
  cs.SetTime(60.0f);
  for (int g = 0; g < layers; ++g) {
    CutSceneGroup* group = cs.CreateGroup();
    for (int c = 0; c < clipsPerLayer; ++c) {
      const float start = 60.0f * (float)c / (float)clipsPerLayer + 0.001f * (float)g;
      CutSceneClip* clip = cs.CreateClip(group->GetName(), kKinds[(g + c) % 7], start, start + 0.1f);
      clip->ImportString(("0,0," + std::string(CutSceneClip::GetClipTypeToString(clip->GetType())) +
                          ",Clip,0,0,,,,,True,Anim,Target,1,2,3,90,1,")
                             .c_str());
      clip->SetStartTime(start);
      clip->SetEndTime(start + 0.1f);
    }
  }
}

struct Engine {
  Engine() {
    Vision::Init();
    CDebugLog::GetInstance()->SetNormalLogLv(0);
  }
  ~Engine() { Vision::DeInit(); }
};

// One frame of play: every clip of 20 layers of 500 either starts or takes the step.
void BM_CutSceneUpdate(benchmark::State& state) {
  Engine engine;
  CutScene cs;
  Fill(cs, 20, (int)state.range(0));
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  for (auto _ : state) {
    state.PauseTiming();
    Vision::RunFrame(1.0f / 30.0f);
    state.ResumeTiming();
    if (!cs.OnUpdate(1.0f / 30.0f)) cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  }
  state.counters["clips"] = 20.0 * (double)state.range(0);
}
BENCHMARK(BM_CutSceneUpdate)->Arg(500)->Unit(benchmark::kMicrosecond);

// The pose of an animation of 16 windowed cameras of 4,096 keys at scattered times.
void BM_CameraEvaluate(benchmark::State& state) {
  const int keys = (int)state.range(0);
  MaxCameraAnimationModifier owner;
  MaxCameraAnimation a(&owner, 0, "bench", "bench");
  a.Cameras().resize(16);
  for (int c = 0; c < 16; ++c) {
    MaxCamera& cam = a.Cameras()[(size_t)c];
    cam.m_iFlags = MaxCamera::FLAG_WINDOW;
    cam.m_fStart = 60.0f * (float)c / 16.0f;
    cam.m_fEnd = cam.m_fStart + 60.0f / 16.0f;
    for (int k = 0; k < keys; ++k) {
      MaxCameraAnimationFrame f;
      f.m_fTime = 60.0f * (float)k / (float)keys;
      f.m_vPosition = hkvVec3((float)k, (float)c, 100.0f);
      f.m_vTarget = hkvVec3((float)k + 200.0f, (float)c, 0.0f);
      f.m_vUp = hkvVec3(0, 0, 1);
      cam.m_Keys.push_back(f);
    }
  }
  a.SetLength(60.0f);
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 214013u + 2531011u;
    a.SetLocalTime(60.0f * (float)((seed >> 16) & 0x7FFF) / 32768.0f);
    benchmark::DoNotOptimize(a.Evaluate(0.0f));
  }
  state.counters["keys"] = 16.0 * keys;
}
BENCHMARK(BM_CameraEvaluate)->Arg(4096)->Unit(benchmark::kNanosecond);

// Reading a cut scene of 20 layers of 500 clips from its XML file.
void BM_LoadCutSceneXml(benchmark::State& state) {
  Engine engine;
  const std::string dir = (std::filesystem::temp_directory_path() / "qv_bench_cutscene").string();
  std::filesystem::create_directories(dir);
  VFileAccessManager::GetInstance().AddDataRoot(dir.c_str(), true);
  {
    CutScene cs;
    Fill(cs, 20, (int)state.range(0) / 20);
    if (!cs.XMLFileSave("bench.xml")) state.SkipWithError("save failed");
  }
  CutScene cs;
  for (auto _ : state)
    if (!cs.XMLFileLoad("bench.xml")) state.SkipWithError("load failed");
  state.counters["clips"] = (double)state.range(0);
  VFileAccessManager::GetInstance().ClearDataRoots();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_LoadCutSceneXml)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace
