// Loading a level's event batch into the scene beside a bare XML parse of the
// same file, and the identifier searches on the loaded scene.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventPoint.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

namespace {
const char* const kBoxTypes[] = {"Start", "MonsterSpawn", "OpenMaze", "CheckSceneDirecting", "Sector", "CutScene", "SafeArea"};
const char* const kLayers[] = {"Common", "Normal", "VeryHard", "Stage01"};

// A batch of n objects, one point for every four boxes, spread over four layers.
std::string MakeBatch(int n) {
  std::string boxes, points;
  char buf[512];
  for (int i = 1; i <= n; ++i) {
    const int layer = i % 4;
    const float x = (float)(i % 100) * 300.0f, y = (float)(i / 100) * 300.0f;
    const bool point = i % 5 == 0;
    snprintf(buf, sizeof(buf),
             "<%s %s=\"%s\"><m_ID type=\"1\" value=\"%d\"/><m_iGenerateID type=\"1\" value=\"%d\"/>"
             "<iLayerBitmask type=\"5\" value=\"%s\"/><m_vPosTopLeft type=\"7\" value=\"%.1f,%.1f,0.0\"/>"
             "<m_vPosBottomRight type=\"7\" value=\"%.1f,%.1f,100.0\"/><m_vSize type=\"7\" value=\"200.0,200.0,100.0\"/>"
             "<m_fRotation type=\"4\" value=\"%d.0\"/></%s>",
             point ? "VWayPoint" : "VEventBox", point ? "pointtype" : "boxtype",
             point ? "eEventPointType_Way" : (std::string("eEventBoxType_") + kBoxTypes[i % 7]).c_str(), i, i + layer * 100000,
             kLayers[layer], x - 100, y - 100, x + 100, y + 100, (i * 7) % 360, point ? "VWayPoint" : "VEventBox");
    (point ? points : boxes) += buf;
  }
  return "<root><Batchs eventtype=\"EventBox\">" + boxes + "</Batchs><Batchs eventtype=\"EventPoint\">" + points + "</Batchs></root>";
}

struct BatchFile {
  std::string dir, path;
  explicit BatchFile(int n) {
    dir = (std::filesystem::temp_directory_path() / ("qv_bench_batch_" + std::to_string(n))).string();
    std::filesystem::create_directories(dir);
    path = dir + "/Bench.vbatch";
    std::ofstream(path, std::ios::binary) << MakeBatch(n);
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str());
    CDebugLog::GetInstance()->SetNormalLogLv(0);
  }
  ~BatchFile() {
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Empties the scene: the scene manager's lists with the scene unload, then the entities.
void UnloadScene() {
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  Vision::Game.DisposeAllEntities();
}

// Common and Normal records: half of the file.
constexpr int kLayerMask = 2;

void BM_LoadBatch(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  for (auto _ : state) {
    if (sm->LoadBatch("Bench", 3, kLayerMask) != 1) state.SkipWithError("LoadBatch failed");
    state.PauseTiming();
    state.counters["objects"] = sm->GetEventObjectCount();
    UnloadScene();
    state.ResumeTiming();
  }
  sm->Destroy();
}
BENCHMARK(BM_LoadBatch)->Arg(10000)->Unit(benchmark::kMillisecond);

// Unloading the loaded batch: the scene manager's lists, then the entities.
void BM_UnloadBatch(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  for (auto _ : state) {
    state.PauseTiming();
    if (sm->LoadBatch("Bench", 3, kLayerMask) != 1) state.SkipWithError("LoadBatch failed");
    state.counters["objects"] = sm->GetEventObjectCount();
    state.ResumeTiming();
    UnloadScene();
  }
  if (Vision::Game.GetEntityCount() != 0) state.SkipWithError("entities left over");
  sm->Destroy();
}
BENCHMARK(BM_UnloadBatch)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BareTinyXmlParse(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  for (auto _ : state) {
    TiXmlDocument doc;
    if (!doc.LoadFile(file.path.c_str())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
}
BENCHMARK(BM_BareTinyXmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// Searches on a loaded scene of n objects: by event identifier, by unique identifier, by level.
void BM_SearchEventObjects(benchmark::State& state) {
  const int n = (int)state.range(0);
  BatchFile file(n);
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  sm->LoadBatch("Bench", 3, kLayerMask);
  // Identifiers of the loaded boxes and points, searched in a scattered order.
  std::vector<int> boxIds, pointIds;
  for (VEventObject* o : sm->GetEventBoxList()) boxIds.push_back(o->GetID());
  for (VEventObject* o : sm->GetEventPointList()) pointIds.push_back(o->GetID());
  if (boxIds.empty() || pointIds.empty()) state.SkipWithError("nothing loaded");
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const int box = boxIds[(i * 7919) % boxIds.size()];
    const int point = pointIds[(i * 7919) % pointIds.size()];
    ++i;
    found += sm->SearchEventBoxID(box) != nullptr;
    found += sm->SearchEventBoxID(400000 + box) != nullptr;
    found += sm->SearchEventPointIDByLevel(point, 3) != nullptr;
  }
  if (found != (int64_t)state.iterations() * 3) state.SkipWithError("a search missed");
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * 3);
  UnloadScene();
  sm->Destroy();
}
BENCHMARK(BM_SearchEventObjects)->Arg(10000);
}  // namespace
