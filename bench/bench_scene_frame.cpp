// One frame of the scene manager with n event objects placed (every box and point
// kind, one box in 23 an interaction box): the scene manager's Tick alone (the
// library's own work over the event objects each frame), Tick with the engine frame
// around it, and the editor's Tick, which also draws the link lines between objects.
// The time per object stays flat from 10,000 to 100,000 objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventObject.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
// A batch of n objects: the 21 box kinds and the two point kinds in turn, on the Common
// layer; spawn boxes lead to way points, check boxes watch spawn boxes, points chain.
std::string MakeBatch(int n) {
  const int kinds = eEventBoxType_Max + 2;
  std::string boxes, points;
  boxes.reserve((size_t)n * 400);
  char buf[640];
  for (int k = 0; k < n; ++k) {
    const int kind = k % kinds, id = k + 1;
    const bool point = kind >= eEventBoxType_Max;
    const float x = (float)(k % 300) * 300.0f, y = (float)(k / 300) * 300.0f;
    std::string extra;
    if (kind == eEventBoxType_MonsterSpawn) extra = "<m_iWaypoint value=\"" + std::to_string(id + 20) + "\"/>";
    if (kind == eEventBoxType_CheckMonsterSpawn) extra = "<m_iCheckBox_0 value=\"" + std::to_string(id - 1) + "\"/>";
    if (kind == eEventBoxType_InteractionObjectBox) extra = "<m_sObjectKey value=\"Lever" + std::to_string(id) + "\"/>";
    if (point) extra = "<m_iNextPoint value=\"" + std::to_string(id + kinds) + "\"/>";
    snprintf(buf, sizeof(buf),
             "<O %s=\"%s%s\"><m_ID value=\"%d\"/><m_iGenerateID value=\"%d\"/><iLayerBitmask value=\"Common\"/>"
             "<m_vPosTopLeft value=\"%.1f,%.1f,0.0\"/><m_vPosBottomRight value=\"%.1f,%.1f,100.0\"/>"
             "<m_vSize value=\"200.0,200.0,100.0\"/><m_fRotation value=\"%d.0\"/>%s</O>",
             point ? "pointtype" : "boxtype", point ? "eEventPointType_" : "eEventBoxType_",
             point ? GetEventPointTypeShortName(kind - eEventBoxType_Max) : GetEventBoxTypeShortName(kind), id, id, x - 100,
             y - 100, x + 100, y + 100, (k * 7) % 360, extra.c_str());
    (point ? points : boxes) += buf;
  }
  return "<root><Batchs eventtype=\"EventBox\">" + boxes + "</Batchs><Batchs eventtype=\"EventPoint\">" + points + "</Batchs></root>";
}

// The engine running, and a scene with n event objects loaded into the scene manager.
class SceneWithEventObjects {
 public:
  SceneWithEventObjects(int n, bool editor) {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    m_sDir = (std::filesystem::temp_directory_path() / ("qv_bench_scene_" + std::to_string(n))).string();
    std::filesystem::create_directories(m_sDir);
    std::ofstream(m_sDir + "/Scene.vbatch", std::ios::binary) << MakeBatch(n);
    VFileAccessManager::GetInstance().AddDataRoot(m_sDir.c_str());
    Vision::Editor.SetInEditor(editor);
    Vision::Init();
    m_pSM = VQuenvarelSceneManager::GetInstance();
    m_pSM->Init();
    m_bLoaded = m_pSM->LoadBatch("Scene", 0, 0) == 1 && m_pSM->GetEventObjectCount() == n;
    // The editor shows what the designer placed, on the layer it shows.
    if (editor)
      for (const auto* list : {&m_pSM->GetEventBoxList(), &m_pSM->GetEventPointList()})
        for (VEventObject* o : *list) {
          o->SetLayerBitmask(1);
          o->SetVisibleBitmask(0xFFFFFFFFu);
        }
    m_pSM->Tick(0.0f, hkvVec3());  // the deferred set-up of the first frame
  }
  ~SceneWithEventObjects() {
    m_pSM->Destroy();
    Vision::Game.DisposeAllEntities();
    Vision::DeInit();
    Vision::Editor.SetInEditor(false);
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }
  bool IsLoaded() const { return m_bLoaded; }
  VQuenvarelSceneManager* SM() const { return m_pSM; }

 private:
  std::string m_sDir;
  VQuenvarelSceneManager* m_pSM = nullptr;
  bool m_bLoaded = false;
};

void PerObject(benchmark::State& state) {
  state.counters["objects"] = (double)state.range(0);
  state.counters["per_object"] =
      benchmark::Counter((double)state.range(0) * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The game's Tick: every interaction box advances, the managers tick.
void BM_SceneManagerTick(benchmark::State& state) {
  SceneWithEventObjects scene((int)state.range(0), false);
  if (!scene.IsLoaded()) state.SkipWithError("the batch did not load");
  const hkvVec3 player(100, 100, 0);
  for (auto _ : state) scene.SM()->Tick(1.0f / 30.0f, player);
  PerObject(state);
}
BENCHMARK(BM_SceneManagerTick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Writes a buffer larger than the caches, so the next frame finds none of its data there.
void EvictCaches() {
  static std::vector<char> s_buffer(256u << 20);
  for (size_t i = 0; i < s_buffer.size(); i += 64) s_buffer[i] = (char)(s_buffer[i] + 1);
  benchmark::DoNotOptimize(s_buffer.data());
}

// The same from cold caches, as a game frame meets the event objects after all its other
// work: the cost per interaction box is one trip to memory at either size.
void BM_SceneManagerTickCold(benchmark::State& state) {
  SceneWithEventObjects scene((int)state.range(0), false);
  if (!scene.IsLoaded()) state.SkipWithError("the batch did not load");
  const hkvVec3 player(100, 100, 0);
  for (auto _ : state) {
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    scene.SM()->Tick(1.0f / 30.0f, player);
  }
  PerObject(state);
}
BENCHMARK(BM_SceneManagerTickCold)->Arg(10000)->Arg(100000)->Iterations(40)->Unit(benchmark::kMicrosecond);

// The game's Tick and the engine frame around it (the entities' think and animation
// passes, the render hooks, the message queue).
void BM_SceneFrame(benchmark::State& state) {
  SceneWithEventObjects scene((int)state.range(0), false);
  if (!scene.IsLoaded()) state.SkipWithError("the batch did not load");
  const hkvVec3 player(100, 100, 0);
  for (auto _ : state) {
    scene.SM()->Tick(1.0f / 30.0f, player);
    Vision::RunFrame(1.0f / 30.0f);
  }
  PerObject(state);
}
BENCHMARK(BM_SceneFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The editor's Tick: the link lines between check boxes, spawn boxes and points.
void BM_EditorTick(benchmark::State& state) {
  SceneWithEventObjects scene((int)state.range(0), true);
  if (!scene.IsLoaded()) state.SkipWithError("the batch did not load");
  for (auto _ : state) {
    scene.SM()->Tick(1.0f / 30.0f, hkvVec3());
    state.PauseTiming();
    Vision::Renderer.GetFrameRecord().Clear();
    state.ResumeTiming();
  }
  PerObject(state);
}
BENCHMARK(BM_EditorTick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}  // namespace
