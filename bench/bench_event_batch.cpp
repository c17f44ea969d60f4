// Loading a level's event batch into the scene beside its parts measured alone (the
// file read through the file layer, a bare pugixml and a bare TinyXML parse of its
// bytes: the floors of any load through a tree; the records read from memory by the
// batch reader, by its one-pass reader alone and through TinyXML alone), and the
// identifier searches on the loaded scene. The batches are realistic: every box and
// point kind with its full property list, as the editor writes them (made with the
// library's own batch writer). Beside them, batches made to defeat what the one-pass
// reader learns (collision batches) show that reading stays linear.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EventObjects/VEventBatchParser.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventObjectResource.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "EventObjects/VEventPoint.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

namespace {
// Freed memory stays with the process between iterations, for every benchmark alike: the
// figures then measure the work, not how the system hands pages back and forth.
const int s_keepMemory = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return 0;
}();

// The value text an editor would hold for a property of an object.
std::string ValueOf(const VisVariable_cl* var, int n, int i) {
  char buf[256];
  switch (var->GetType()) {
    case VULPTYPE_INT: snprintf(buf, sizeof(buf), "%d", (n * 37 + i * 11) % 20000); return buf;
    case VULPTYPE_FLOAT: snprintf(buf, sizeof(buf), "%d.%d", (n + i) % 500, (n * 7 + i) % 10); return buf;
    case VULPTYPE_BOOL: return (n + i) % 3 ? "TRUE" : "FALSE";
    case VULPTYPE_ENUM: return var->GetEnumName((n + i) % var->GetEnumCount());
    case VULPTYPE_VSTRING:
      // Effect properties name one of the level's effects; the others a script of the sector.
      if (strstr(var->GetName(), "Effect")) {
        static const char* const kEffects[] = {"Particles\\Spark.xml", "Particles\\Blast.xml", "Particles\\Beam.xml"};
        return kEffects[(n + i) % 3];
      }
      snprintf(buf, sizeof(buf), "Scripts\\Dungeon%02d\\Sector%04d_%s.lua", n % 40, n % 9000, var->GetName());
      return buf;
    case VULPTYPE_VECTOR_FLOAT: snprintf(buf, sizeof(buf), "%d.5/%d.25/%d.0", n % 700, (n * 3) % 900, n % 50); return buf;
    case VULPTYPE_COLOR: return "0/255/128/255";
    default: return "";
  }
}

// A batch of n objects: the 21 box kinds and the two point kinds in turn, over the
// difficulty and stage layers, every property set, written by the batch writer.
std::string MakeBatch(int n) {
  const int kinds = eEventBoxType_Max + 2;
  std::vector<VSmartPtr<VEventObject>> objects;
  std::vector<VEventObject*> boxes, points;
  objects.reserve((size_t)n);
  for (int k = 0; k < n; ++k) {
    const int kind = k % kinds;
    const char* cls = kind < eEventBoxType_Max ? GetEventBoxClassName(kind) : GetEventPointClassName(kind - eEventBoxType_Max);
    VEventObject* o = static_cast<VEventObject*>(VType::CreateObjectByName(cls));
    objects.push_back(o);
    const VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId());
    for (int i = 0; i < list->GetCount(); ++i) {
      const VisVariable_cl* var = list->GetAt(i);
      VisVariableList_cl::SetObjectVariable(o, var->GetName(), ValueOf(var, k, i).c_str());
    }
    // Identity and placement as batch saving leaves them.
    const int layer = k % 8;  // Common, Normal, VeryHard, Expert, Stage01..Stage04
    const float x = (float)(k % 100) * 300.0f, y = (float)(k / 100) * 300.0f;
    o->m_ID = k + 1;
    o->iLayerBitmask = layer;
    o->m_iGenerateID = k + 1 + (layer ? layer * 100000 : 0);
    o->m_vPosTopLeft.set(x - 100, y - 100, 0);
    o->m_vPosBottomRight.set(x + 100, y + 100, 100);
    o->m_vSize.set(200, 200, 100);
    o->m_fRotation = (float)((k * 7) % 360);
    if (kind == eEventBoxType_InteractionObjectBox)
      VisVariableList_cl::SetObjectVariable(o, "m_sObjectKey", ("Lever" + std::to_string(k)).c_str());
    (kind < eEventBoxType_Max ? boxes : points).push_back(o);
  }
  VEventBatchWriter writer;
  writer.AddObjects(boxes, points);
  return writer.GetText();
}

struct BatchFile {
  std::string dir, path;
  size_t bytes = 0;
  explicit BatchFile(int n) {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    // One directory per process: benchmark programs running side by side do not share files.
    dir = (std::filesystem::temp_directory_path() / ("qv_bench_batch_" + std::to_string(n) + "_" + std::to_string(getpid())))
              .string();
    std::filesystem::create_directories(dir);
    path = dir + "/Bench.vbatch";
    const std::string text = MakeBatch(n);
    bytes = text.size();
    std::ofstream(path, std::ios::binary) << text;
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str());
    // The effects the objects name.
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
  }
  ~BatchFile() {
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Empties the scene as the engine's scene unload does: the scene manager's lists, the
// world's de-initialisation (the effects go), then the entities. Every iteration starts
// from the same empty world.
void UnloadScene() {
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  Vision::Game.DisposeAllEntities();
}

// Every layer of the file: the whole batch goes into the scene.
constexpr int kAllLayers = 0x1FFFFFFF;

// The full load: the file read and parsed, its records, the level table, the entities.
void BM_LoadBatch(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  for (auto _ : state) {
    if (sm->LoadBatch("Bench", 3, kAllLayers) != 1) state.SkipWithError("LoadBatch failed");
    state.PauseTiming();
    state.counters["objects"] = sm->GetEventObjectCount();
    UnloadScene();
    state.ResumeTiming();
  }
  state.counters["bytes"] = (double)file.bytes;
  sm->Destroy();
}
BENCHMARK(BM_LoadBatch)->Arg(10000)->Unit(benchmark::kMillisecond);

// The library's own share of the load: the entities of a level table read once before
// (created, filled, placed and listed), without the file. "ns_per_object" is the time of
// one object's entity.
void BM_PlaceBatchEntities(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  VSmartPtr<VEventObjectResource> resource = VEventObjectResourceManager::GlobalManager().LoadEventObjectFile("Bench");
  if (!resource) state.SkipWithError("read failed");
  const VEventInfoTable& table = resource->GetLevelInfoTable(3, true, kAllLayers);
  for (auto _ : state) {
    if (sm->PlaceEventObjects(table, 3, "Bench") != 1) state.SkipWithError("PlaceEventObjects failed");
    state.PauseTiming();
    state.counters["objects"] = sm->GetEventObjectCount();
    UnloadScene();
    state.ResumeTiming();
  }
  state.counters["ns_per_object"] = benchmark::Counter((double)state.iterations() * (double)table.size() * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  resource = nullptr;
  VEventObjectResourceManager::GlobalManager().DeleteAllResources();
  sm->Destroy();
}
BENCHMARK(BM_PlaceBatchEntities)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading the file into the resource's records and building the level table (no entities).
void BM_ReadBatchRecords(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VEventObjectResourceManager& manager = VEventObjectResourceManager::GlobalManager();
  for (auto _ : state) {
    VEventObjectResource* r = manager.LoadEventObjectFile("Bench");
    if (!r) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r->GetLevelInfoTable(3, true, kAllLayers).size());
    manager.DeleteAllResources();
  }
}
BENCHMARK(BM_ReadBatchRecords)->Arg(10000)->Unit(benchmark::kMillisecond);

// Unloading the loaded batch: the scene manager's lists, then the entities.
void BM_UnloadBatch(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  for (auto _ : state) {
    state.PauseTiming();
    if (sm->LoadBatch("Bench", 3, kAllLayers) != 1) state.SkipWithError("LoadBatch failed");
    state.counters["objects"] = sm->GetEventObjectCount();
    state.ResumeTiming();
    UnloadScene();
  }
  if (Vision::Game.GetEntityCount() != 0) state.SkipWithError("entities left over");
  sm->Destroy();
}
BENCHMARK(BM_UnloadBatch)->Arg(10000)->Unit(benchmark::kMillisecond);

// TinyXML alone on the same file: the floor of any load through it.
void BM_BareTinyXmlParse(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  for (auto _ : state) {
    TiXmlDocument doc;
    if (!doc.LoadFile(file.path.c_str())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.counters["bytes"] = (double)file.bytes;
}
BENCHMARK(BM_BareTinyXmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading the file's bytes through the engine's file layer.
void BM_ReadBatchFileBytes(benchmark::State& state) {
  BatchFile file((int)state.range(0));
  std::string text;
  for (auto _ : state) {
    if (!VFileAccessManager::GetInstance().ReadAll("Bench.vbatch", text)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = (double)file.bytes;
}
BENCHMARK(BM_ReadBatchFileBytes)->Arg(10000)->Unit(benchmark::kMillisecond);

// Runs work(state, bytes) in every iteration on the bytes of a batch of state.range(0)
// objects, read once through the file layer.
template <class F>
void OnBatchBytes(benchmark::State& state, F work) {
  BatchFile file((int)state.range(0));
  std::string text;
  VFileAccessManager::GetInstance().ReadAll("Bench.vbatch", text);
  for (auto _ : state) work(state, text);
  state.counters["bytes"] = (double)file.bytes;
}

// pugixml alone on the bytes in memory (elements and attributes as they stand): with the
// file read above, the floor of the load.
void BM_BarePugiXmlParse(benchmark::State& state) {
  OnBatchBytes(state, [](benchmark::State& s, const std::string& text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_minimal, pugi::encoding_utf8)) s.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.document_element());
  });
}
BENCHMARK(BM_BarePugiXmlParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// The records of the bytes in memory, through the batch reader (parse and records).
void BM_ReadBatchText(benchmark::State& state) {
  OnBatchBytes(state, [](benchmark::State& s, const std::string& text) {
    VEventInfoTable table;
    if (!VEventBatchReader::ReadText(text.data(), text.size(), table)) s.SkipWithError("read failed");
    benchmark::DoNotOptimize(table.size());
  });
}
BENCHMARK(BM_ReadBatchText)->Arg(10000)->Unit(benchmark::kMillisecond);

// The records of the bytes in memory read in one pass over them, without a tree (what
// the batch reader tries first; an editor-written batch is read there).
void BM_ScanBatchText(benchmark::State& state) {
  OnBatchBytes(state, [](benchmark::State& s, const std::string& text) {
    VEventInfoTable table;
    if (VEventBatchParser::Scan(text.data(), text.size(), table, "Bench") != VEventBatchParser::RESULT_READ)
      s.SkipWithError("not read in one pass");
    benchmark::DoNotOptimize(table.size());
  });
}
BENCHMARK(BM_ScanBatchText)->Arg(10000)->Unit(benchmark::kMillisecond);

// The records of the bytes in memory through TinyXML alone (the road for the texts the
// one-pass reader is unsure of).
void BM_ReadBatchTextTinyXml(benchmark::State& state) {
  OnBatchBytes(state, [](benchmark::State& s, const std::string& text) {
    VEventInfoTable table;
    if (!VEventBatchReader::ParseText(text.data(), text.size(), table, "Bench", true)) s.SkipWithError("read failed");
    benchmark::DoNotOptimize(table.size());
  });
}
BENCHMARK(BM_ReadBatchTextTinyXml)->Arg(10000)->Unit(benchmark::kMillisecond);

// Batches made to defeat what the readers learn and index, valid batches of n way points:
//  0: every object's start tag differs in its middle bytes only (an attribute's text);
//  1: one start tag, but every object's field elements differ before their value, in
//     their middle bytes only;
//  2: both;
//  3: editor-like objects whose identifiers all fall on one slot of the identifier index;
//  4: one object with n field elements whose names differ in their middle bytes only.
// Reading them stays linear in their size, as TinyXML's reading of them is.
const std::vector<int32_t>& IndexCollidingKeys(size_t n) {
  // Identifiers whose index hash has the same low sixteen bits (one slot up to 65,536).
  static std::vector<int32_t> s_keys;
  for (int32_t k = s_keys.empty() ? 1 : s_keys.back() + 1; s_keys.size() < n && k < INT32_MAX; ++k)
    if ((VEventBatchReader::KeyHash(k) & 0xFFFF) == 0) s_keys.push_back(k);
  return s_keys;
}

std::string MakeCollisionBatch(int kind, int n) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n    <Batchs eventtype=\"EventPoint\" eventcount=\"" +
                     std::to_string(kind == 4 ? 1 : n) + "\">\n";
  char middle[32];
  if (kind == 4) {
    text += "        <VWayPoint pointtype=\"eEventPointType_Way\">\n            <m_iGenerateID type=\"0\" value=\"1\" />\n";
    for (int k = 0; k < n; ++k) {
      snprintf(middle, sizeof(middle), "%08d", k);
      text += std::string("            <m_szNote") + middle + "Text type=\"12\" value=\"Idle\" />\n";
    }
    return text + "        </VWayPoint>\n    </Batchs>\n</root>\n";
  }
  const std::vector<int32_t>* keys = kind == 3 ? &IndexCollidingKeys((size_t)n) : nullptr;
  for (int k = 0; k < n; ++k) {
    snprintf(middle, sizeof(middle), "%08d", k);
    text += "        <VWayPoint pointtype=\"eEventPointType_Way\" note=\"";
    text += kind == 0 || kind == 2 ? middle : "00000000";
    text += "\" mark=\"x\">\n";
    const std::string id = std::to_string(keys ? (*keys)[(size_t)k] : k + 1);
    const char* const fields[][3] = {{"m_ID", "0", id.c_str()}, {"m_iGenerateID", "0", id.c_str()},
                                     {"iLayerBitmask", "4", "Common"}, {"m_fRotation", "2", "90.0"},
                                     {"m_vSize", "7", "200.0,200.0,100.0"}, {"m_szIdleAction", "12", "Idle"},
                                     {"m_iNextPoint", "0", "3"}};
    for (const auto& f : fields) {
      text += "            <";
      text += f[0];
      text += " type=\"";
      text += f[1];
      text += "\" note=\"";
      text += kind == 1 || kind == 2 ? middle : "00000000";
      text += "\" value=\"";
      text += f[2];
      text += "\" />\n";
    }
    text += "        </VWayPoint>\n";
  }
  return text + "    </Batchs>\n</root>\n";
}

// The records of a collision batch in memory through the batch reader, and (bTinyXml)
// through TinyXML alone, the reference for what linear reading costs on it.
void ReadCollisionBatch(benchmark::State& state, bool bTinyXml) {
  const std::string text = MakeCollisionBatch((int)state.range(0), (int)state.range(1));
  for (auto _ : state) {
    VEventInfoTable table;
    if (!VEventBatchReader::ParseText(text.data(), text.size(), table, "Bench", bTinyXml) ||
        table.size() != (state.range(0) == 4 ? 1u : (size_t)state.range(1)))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(table.size());
  }
  state.counters["bytes"] = (double)text.size();
  state.counters["ns_per_n"] = benchmark::Counter((double)state.iterations() * (double)state.range(1) * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ReadCollisionBatch(benchmark::State& state) { ReadCollisionBatch(state, false); }
void BM_TinyXmlCollisionBatch(benchmark::State& state) { ReadCollisionBatch(state, true); }
BENCHMARK(BM_ReadCollisionBatch)->ArgsProduct({{0, 1, 2, 3, 4}, {5000, 25000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlCollisionBatch)->ArgsProduct({{0, 1, 2, 3, 4}, {5000, 25000}})->Unit(benchmark::kMillisecond);

// Searches on a loaded scene of n objects: by event identifier, by unique identifier, by level.
void BM_SearchEventObjects(benchmark::State& state) {
  const int n = (int)state.range(0);
  BatchFile file(n);
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  sm->LoadBatch("Bench", 3, kAllLayers);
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
