// Cut scenes: a frame of a cut scene of 20 layers of 500 clips, the camera
// evaluation of an animation of 16 cameras with 4,096 keys each, reading a cut
// scene of 10,000 clips from its XML file; a frame of a scene of effect, sound and
// prefab clips acting in the scene (effects following bones), and the frame whose
// prefab clip starts while its load task loads the prefab on the worker thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Base/VFileAccessManager.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "CutScene/Clips/VCutscenePrefabLoadTask.h"
#include "EnginePlugin/VPrefab.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "CutScene/Camera/MaxCameraAnimation.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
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

// A data root with the files of the scene clips: a rigged model, a long-lived effect,
// and a prefab of animated entities with an effect and a light.
struct SceneData {
  SceneData() : dir((std::filesystem::temp_directory_path() / "qv_bench_cutscene_scene").string()) {
    std::filesystem::create_directories(dir);
    Write("Rig.model",
          "<model><skeleton><bone name=\"Root\" pos=\"0 0 100\"/><bone name=\"Head\" parent=\"Root\" pos=\"0 0 60\"/></skeleton>"
          "<surface name=\"S\"/><sequenceset file=\"Rig.anim\"/></model>");
    Write("Rig.anim",
          "<sequenceset><sequence name=\"Sway\" length=\"2\"><track bone=\"Head\"><key time=\"0\" pos=\"0 0 60\"/>"
          "<key time=\"1\" pos=\"0 10 60\"/><key time=\"2\" pos=\"0 0 60\"/></track></sequence></sequenceset>");
    Write("Glow.xml", "<ParticleEffect><Group name=\"fx\" effect=\"Particles\" lifetime=\"1000\"/></ParticleEffect>");
    std::string prefab = "<Prefab>";
    for (int i = 0; i < 5; ++i)
      prefab += "<Entity key=\"Dancer" + std::to_string(i) + "\" model=\"Rig.model\" animation=\"Sway\" pos=\"" + std::to_string(i * 50) + ",0,0\"/>";
    prefab += "<Effect file=\"Glow.xml\"/><Light key=\"Spot\" radius=\"100\"/></Prefab>";
    Write("Dance.vprefab", prefab);
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str(), true);
  }
  ~SceneData() {
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const char* name, const std::string& text) const { std::ofstream(dir + "/" + name) << text; }
  std::string dir;
};

// One frame of a scene whose clips act in it: 100 x n effect clips following a bone of
// one of 20 rigged entities, 100 x n sound clips and 10 x n prefab clips, all started.
// The frame's cost grows with the clips alone (each effect finds its target without
// walking the scene).
void BM_SceneClipsFrame(benchmark::State& state) {
  Engine engine;
  SceneData data;
  const int n = (int)state.range(0);
  for (int i = 0; i < 20; ++i) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3((float)i * 100.0f, 0, 0), "Rig.model");
    e->SetEntityKey(("Target" + std::to_string(i)).c_str());
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh(), &result);
    e->SetAnimConfig(config);
  }
  CutScene cs;
  cs.SetTime(1.0e6f);
  CutSceneGroup* group = cs.CreateGroup();
  for (int i = 0; i < 100 * n; ++i) {
    const std::string target = "Target" + std::to_string(i % 20);
    cs.CreateClip(group->GetName(), CutSceneClip::PlayEffect, 0.0f, 1.0f)
        ->ImportString(("0,0,PlayEffect,E,0,1,,,,,Glow.xml," + target + ",Head,,0,0,5,").c_str());
    cs.CreateClip(group->GetName(), CutSceneClip::Sound, 0.0f, 1.0f)->ImportString(("0,0,Sound,S,0,1,,,,,Ambient/Wind," + target + ",0,0,0,").c_str());
  }
  for (int i = 0; i < 10 * n; ++i) cs.CreateClip(group->GetName(), CutSceneClip::PlayPrefab, 0.0f, 1.0f)->ImportString("0,0,PlayPrefab,P,0,1,,,,,Dance.vprefab,,0,0,0,");
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Vision::RunFrame(1.0f / 30.0f);
  cs.OnUpdate(1.0f / 30.0f);  // every clip starts
  for (auto _ : state) {
    state.PauseTiming();
    Vision::RunFrame(1.0f / 30.0f);
    state.ResumeTiming();
    cs.OnUpdate(1.0f / 30.0f);
  }
  state.counters["clips"] = 210.0 * n;
  state.counters["entities"] = (double)Vision::Game.GetEntityCount();
  cs.Release();
  Vision::RunFrame(0.0f);
}
BENCHMARK(BM_SceneClipsFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The frame in which a prefab clip starts while its load task loads the prefab on the
// worker thread: scheduling the task, the start's wait for it, the instantiation of 5
// animated entities, an effect and a light, and the start of them all.
void BM_PrefabStartWaitsForItsLoadTask(benchmark::State& state) {
  Engine engine;
  SceneData data;
  CutScene cs;
  CutSceneGroup* group = cs.CreateGroup();
  for (auto _ : state) {
    state.PauseTiming();
    VPrefabManager::GlobalManager().DeleteAllResources();  // the load is done again each time
    auto* clip = static_cast<CutSceneClip_PlayPrefab*>(cs.CreateClip(group->GetName(), CutSceneClip::PlayPrefab, 0.0f, 1.0f));
    clip->SetPrefabName("Dance.vprefab");
    VCutscenePrefabLoadTaskPtr task = new VCutscenePrefabLoadTask();
    clip->SetLoadTask(task);
    clip->SetLoadState(CutSceneClip_PlayPrefab::LOAD_RUNNING);
    state.ResumeTiming();
    VThreadManager::GetManager().ScheduleTask(task);
    clip->Call(nullptr);
    state.PauseTiming();
    if (!task->RanOnWorkerThread() || Vision::Game.GetEntityCount() != 5) state.SkipWithError("the load did not run on the worker");
    cs.Release();
    group = cs.CreateGroup();
    Vision::RunFrame(0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrefabStartWaitsForItsLoadTask)->Unit(benchmark::kMicrosecond);
}  // namespace
