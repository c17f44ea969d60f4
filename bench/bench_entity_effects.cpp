// The per-entity effects' own work: rim lighting on up to 200 entities (a frame of its
// tick, pre-pass and composite), the movement effect's copy of a 20,000-vertex
// skinned mesh, object motion blur on up to 200 entities (a whole frame of its pre-pass
// and composite, every entity in a new pose each frame), and the skinned-vertex cache:
// a hit (the pose of the same frame asked again) against a refresh (a new frame, the
// mesh skinned). After the first round nothing is allocated: "allocs_per_iter" stays 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
// The forward renderer in slot 0 and the sample data.
struct Stage {
  VSmartPtr<VForwardRenderingSystem> node;
  Stage() {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Video.Initialize(1280, 720);
    node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, node);
  }
  ~Stage() {
    Vision::Game.DisposeAllEntities();
    node->RemoveAllComponents();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
  }
};

// A skinned mesh of that many vertices on a skeleton of eight bones.
VDynamicMesh* MakeMesh(int vertices) {
  std::string text = "<model><skeleton><bone name='B0'/>";
  for (int b = 1; b < 8; ++b) text += "<bone name='B" + std::to_string(b) + "' parent='B" + std::to_string(b - 1) + "' pos='0 0 10'/>";
  text += "</skeleton><surface name='S'/><geometry vertices='" + std::to_string(vertices) + "' triangles='" + std::to_string(vertices) + "'/></model>";
  auto* mesh = new VDynamicMesh("Bench.model");
  mesh->LoadFromText(text);
  return mesh;
}

VisBaseEntity_cl* MakeEntity(VDynamicMesh* mesh, const hkvVec3& pos) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos);
  e->SetMesh(mesh);
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh);
  e->SetAnimConfig(config);
  return e;
}

// A new pose: the second bone turned a little further, the config on to its next frame.
void NextPose(VisBaseEntity_cl* e, float& angle) {
  angle += 1.0f;
  hkvQuat q;
  q.setFromAxisAndAngle(hkvVec3(0, 0, 1), angle);
  e->GetAnimConfig()->GetFinalResult()->SetCustomBoneRotation(1, q, 0);
  e->GetAnimConfig()->Update(1.0f / 60.0f);
}

// One after-image of a 20,000-vertex skinned mesh: the frozen mesh filled from the
// skinned positions and normals (the copy's storage is taken again once it ran out).
void BM_MovementCopy20kVertices(benchmark::State& state) {
  Stage stage;
  VMovementManager manager;
  VSmartPtr<VDynamicMesh> mesh = MakeMesh(20000);
  VisBaseEntity_cl* e = MakeEntity(mesh, hkvVec3());
  if (!manager.AddEntity(e, 1.0e9f, 1.0e9f, 0.0f, VColorRef(255, 255, 255, 255))) state.SkipWithError("no record");
  VMovementObject* o = manager.Find(e);
  o->Tick(0.0f);  // the first copy runs out and is kept for the next
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    o->TakeCopy(0.0f, VColorRef(255, 255, 255, 255));
    o->Tick(0.0f);
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_iter"] = (double)allocations / (double)state.iterations();
  state.counters["vertices_per_s"] = benchmark::Counter(20000.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
  if (allocations != 0) state.SkipWithError("a copy allocated after the first");
  manager.RemoveAll();
}
BENCHMARK(BM_MovementCopy20kVertices)->Unit(benchmark::kMicrosecond);

// A whole frame of object motion blur on n entities of the sample player (300 vertices
// each), each in a new pose: the pre-pass (velocity meshes, samples) and the composite.
void BM_MotionBlurFrame(benchmark::State& state) {
  Stage stage;
  const int n = (int)state.range(0);
  VMotionBlurManager manager;
  manager.CreatePostProcess(stage.node);
  VSmartPtr<VDynamicMesh> mesh = VDynamicMesh::LoadDynamicMesh("Character\\Player\\PC_A\\PC_A.model");
  std::vector<VisBaseEntity_cl*> entities;
  for (int i = 0; i < n; ++i) {
    entities.push_back(MakeEntity(mesh, hkvVec3((float)i * 10.0f, 0, 0)));
    manager.AddEntity(entities.back(), 0.0f, 1.0f);
  }
  manager.GetPostProcess()->Enable();
  std::vector<float> angles((size_t)n, 0.0f);
  auto frame = [&] {
    for (int i = 0; i < n; ++i) NextPose(entities[(size_t)i], angles[(size_t)i]);
    Vision::GetTimer()->Advance(1.0f / 60.0f);
    Vision::Renderer.RenderFrame();
  };
  frame();  // the first frame makes the velocity meshes and the record's storage
  if ((int)Vision::Renderer.GetLastFrameRecord().GetDraws("MotionBlurVelocity").size() != n) state.SkipWithError("not every entity drew");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) frame();
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  // Time per entity: the frame's time over this count.
  state.counters["entities"] = n;
  if (allocations != 0) state.SkipWithError("a frame allocated after the first");
  manager.RemoveAll();
}
BENCHMARK(BM_MotionBlurFrame)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The skinned-vertex cache of a 20,000-vertex mesh: asked again in the same frame (a hit),
// and asked in a new frame (a refresh: the mesh skinned once).
void BM_MeshBufferCache(benchmark::State& state) {
  Stage stage;
  const bool refresh = state.range(0) != 0;
  VSmartPtr<VDynamicMesh> mesh = MakeMesh(20000);
  VisBaseEntity_cl* e = MakeEntity(mesh, hkvVec3());
  VisAnimConfig_cl* config = e->GetAnimConfig();
  VShaderMeshBufferManager_cl& cache = VShaderMeshBufferManager_cl::GetInstance();
  int stride = 0;
  cache.GetDestVertexPosition(config, stride);
  float angle = 0.0f;
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    if (refresh) {
      state.PauseTiming();
      NextPose(e, angle);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(cache.GetDestVertexPosition(config, stride));
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_iter"] = (double)allocations / (double)state.iterations();
  state.SetLabel(refresh ? "refresh" : "hit");
  if (allocations != 0) state.SkipWithError("the cache allocated after the first use");
  cache.Remove(config);
}
BENCHMARK(BM_MeshBufferCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Custom rim lighting on many entities: per frame the manager's tick, the pre-pass (the
// loop's render pass drawing every entity with its constants) and the composite, for 50,
// 100 and 200 entities (the engine's draw recording included; the frame record is emptied
// outside the timing). "ns_per_entity" stays flat when the work grows linearly; after the
// first frame nothing is allocated ("allocs_per_frame" stays 0).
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
