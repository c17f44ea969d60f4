// The look components' hot paths: a trace update that copies 5,000 skinned vertices,
// 200 trails updated in one frame, and the outline manager over 200 characters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchEngine.h"
#include "Characters/CMover.h"
#include "Components/EntityTrail/EntityTrailComponent.h"
#include "Components/EntityTrail/VTrailRenderer.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
using Engine = bench::SampleEngine;

VSmartPtr<VDynamicMesh> SkinnedMesh(int vertices) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Bench\\Skinned.model");
  const std::string text = "<model><skeleton><bone name=\"Bip01\"/></skeleton><surface name=\"Body\"/><geometry vertices=\"" +
                           std::to_string(vertices) + "\" triangles=\"" + std::to_string(vertices) + "\"/></model>";
  mesh->LoadFromText(text);
  return mesh;
}

// One frame of an after-image component on a running skinned character whose every
// frame leaves a trace (mode 0, spawn time 0): the copy of the skinned vertices.
void BM_TraceUpdateSkinnedCopy(benchmark::State& state) {
  Engine engine;
  VSmartPtr<VDynamicMesh> mesh = SkinnedMesh((int)state.range(0));
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  e->SetMesh(mesh);
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh);
  e->SetAnimConfig(config);
  auto* trace = new VCharacterTraceRenderComponent(0.0f, 1000.0f, VColorRef(255, 0, 0, 255), 0, 0);
  e->AddComponent(trace);
  for (auto _ : state) {
    Vision::GetTimer()->Advance(0.01f);
    trace->Update(0.01f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TraceUpdateSkinnedCopy)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The trail renderer's late update over n moving entities.
void BM_TrailsUpdate(benchmark::State& state) {
  Engine engine;
  const int n = (int)state.range(0);
  std::vector<VisBaseEntity_cl*> entities;
  for (int i = 0; i < n; ++i) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3((float)i, 0, 0));
    e->AddComponent(new EntityTrailComponent());
    entities.push_back(e);
  }
  VTrailRenderer::GlobalManager().Init();
  IVisCallbackDataObject_cl late(&Vision::Callbacks.OnPerFrameSceneUpdateLate);
  for (auto _ : state) {
    for (VisBaseEntity_cl* e : entities) e->IncPosition(hkvVec3(0, 1, 0));
    Vision::GetTimer()->Advance(0.02f);
    VTrailRenderer::GlobalManager().OnHandleCallback(&late);
  }
  VTrailRenderer::GlobalManager().DeInit();
  VTrailRenderer::GlobalManager().GetCollection().Clear();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TrailsUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// The outline manager's pass over n characters at various camera distances.
void BM_OutlineManager(benchmark::State& state) {
  Engine engine;
  const int n = (int)state.range(0);
  for (int i = 0; i < n; ++i) {
    CMover* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(200.0f + (float)i * 0.5f, 0, 0)));
    m->AddComponent(new VOutlineThickController());
  }
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3());
  for (auto _ : state) VOutlineThickManager::GlobalManager().Apply();
  VOutlineThickManager::GlobalManager().GetCollection().Clear();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OutlineManager)->Arg(200)->Unit(benchmark::kMicrosecond);
}  // namespace
