// Per-frame dispatch: an animation control sending one event to n listeners (the
// time per listener stays flat from 10 to 1,000 listeners), the frame walks of the
// component managers over n components, n components joining and leaving a manager
// (flat per component), one line of debugger output into the engine's record, and one
// engine warning into the error records (kept: the newest 4,096).
// Each reports its allocations per warm iteration ("allocs_per_iter").
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchAllocations.h"
#include "BenchEngine.h"
#include "Base/VTrace.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
using Engine = bench::SampleEngine;

// The allocations of the timed loop, per iteration.
struct Allocations {
  long long m_iBefore = bench::g_Allocations.load();
  void Report(benchmark::State& state) const {
    state.counters["allocs_per_iter"] =
        benchmark::Counter((double)(bench::g_Allocations.load() - m_iBefore), benchmark::Counter::kAvgIterations);
  }
};

struct CountingListener : IVisAnimEventListener_cl {
  long long m_iEvents = 0;
  void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl&) override { ++m_iEvents; }
};

// A looping one-second sequence with one event, stepped by a whole second: every step
// sends the event once to every listener.
void BM_AnimationEventToListeners(benchmark::State& state) {
  const int n = (int)state.range(0);
  VSmartPtr<VisSkeleton_cl> skeleton = new VisSkeleton_cl();
  skeleton->AddBone("A", -1, {0, 0, 0}, {});
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = new VisSkeletalAnimSequence_cl();
  seq->SetLength(1.0f);
  seq->AddEvent(0.5f, 1, "Step");
  std::vector<CountingListener> listeners((size_t)n);
  VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(skeleton, VANIMCTRL_LOOP);
  control->SetAnimSequence(seq);
  control->Play();
  for (CountingListener& l : listeners) control->AddEventListener(&l);
  control->UpdateAnimState(1.0f, 0);  // warm
  Allocations allocs;
  for (auto _ : state) control->UpdateAnimState(1.0f, 0);
  allocs.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
  benchmark::DoNotOptimize(listeners[0].m_iEvents);
  control = nullptr;
}
BENCHMARK(BM_AnimationEventToListeners)->Arg(10)->Arg(100)->Arg(1000);

// n entities, each with a component made by make(); the manager's frame walk per iteration.
template <class MakeComponent>
void ManagerFrame(benchmark::State& state, IVisCallbackHandler_cl& manager, VCallback& callback, MakeComponent make) {
  Engine engine;
  const int n = (int)state.range(0);
  for (int i = 0; i < n; ++i) Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3((float)i, 0, 0))->AddComponent(make());
  IVisCallbackDataObject_cl data(&callback);
  manager.OnHandleCallback(&data);  // warm
  Allocations allocs;
  for (auto _ : state) manager.OnHandleCallback(&data);
  allocs.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WeaponTrajectoryManagerFrame(benchmark::State& state) {
  ManagerFrame(state, WeaponTrajectory_ComponentManager::GlobalManager(), Vision::Callbacks.OnPerFrameSceneUpdateLate,
               [] { return new WeaponTrajectoryComponent(); });
}
BENCHMARK(BM_WeaponTrajectoryManagerFrame)->Arg(100)->Arg(1000);

void BM_CollisionAnimationManagerFrame(benchmark::State& state) {
  ManagerFrame(state, CollisionAnimation_ComponentManager::GlobalManager(), Vision::Callbacks.OnPerFrameSceneUpdateLate,
               [] { return new CollisionAnimationComponent(); });
}
BENCHMARK(BM_CollisionAnimationManagerFrame)->Arg(100)->Arg(1000);

void BM_DestructionManagerFrame(benchmark::State& state) {
  ManagerFrame(state, VDestructionComponentManager::GlobalManager(), Vision::Callbacks.OnPerFrameSceneUpdate,
               [] { return new VDestructionComponent(); });
}
BENCHMARK(BM_DestructionManagerFrame)->Arg(100)->Arg(1000);

void BM_CharacterParticleManagerFrame(benchmark::State& state) {
  ManagerFrame(state, VCharacterParticleComponentManager::GlobalManager(), Vision::Callbacks.OnPerFrameSceneUpdate,
               [] { return new VCharacterParticleComponent(); });
}
BENCHMARK(BM_CharacterParticleManagerFrame)->Arg(100)->Arg(1000);

// n lights under a day-time handler.
void BM_TimeOfDayManagerFrame(benchmark::State& state) {
  Engine engine;
  const int n = (int)state.range(0);
  std::vector<std::unique_ptr<VisLightSource_cl>> lights;
  for (int i = 0; i < n; ++i) {
    lights.push_back(std::make_unique<VisLightSource_cl>(VIS_LIGHT_POINT));
    lights.back()->AddComponent(new VTimeOfDayDependendLightComponent());
  }
  VSmartPtr<IVTimeOfDay> day = new IVTimeOfDay();
  Vision::Renderer.SetTimeOfDayHandler(day);
  IVisCallbackDataObject_cl data(&Vision::Callbacks.OnPerFrameSceneUpdateLate);
  VTimeOfDayDependendLightComponentManager& manager = VTimeOfDayDependendLightComponentManager::GlobalManager();
  manager.OnHandleCallback(&data);  // warm
  Allocations allocs;
  for (auto _ : state) manager.OnHandleCallback(&data);
  allocs.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
  for (auto& l : lights) l->RemoveAllComponents();
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
}
BENCHMARK(BM_TimeOfDayManagerFrame)->Arg(100)->Arg(1000);

// n components join the destruction manager and leave it again in the order they came.
void BM_ComponentsJoinAndLeave(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::vector<VSmartPtr<VDestructionComponent>> components;
  for (int i = 0; i < n; ++i) components.push_back(new VDestructionComponent());
  VDestructionComponentManager& manager = VDestructionComponentManager::GlobalManager();
  for (auto _ : state) {
    for (auto& c : components) manager.Add(c);
    for (auto& c : components) manager.Remove(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ComponentsJoinAndLeave)->Arg(100)->Arg(1000)->Arg(4000);

// One line of the screen texture animation's debugger output (three a frame).
void BM_DebuggerOutputLine(benchmark::State& state) {
  VTrace::Clear();
  SetDebuggerAttached(true);
  for (int i = 0; i < 20000; ++i) OutputDebugStringA("Screen Texture Animation Draw2DBuffer Render Begin \n");  // warm
  Allocations allocs;
  for (auto _ : state) OutputDebugStringA("Screen Texture Animation Draw2DBuffer Render Begin \n");
  allocs.Report(state);
  state.counters["lines_kept"] = (double)VTrace::GetLines().size();
  VTrace::Clear();
}
BENCHMARK(BM_DebuggerOutputLine)->Iterations(1000000);

// One engine warning of a long session: once the records are full, the newest takes the
// oldest's place and its memory.
void BM_EngineWarningLine(benchmark::State& state) {
  Engine engine;
  Vision::Error.ClearRecords();
  for (int i = 0; i < 20000; ++i) Vision::Error.Warning("Texture '%s' not found (%d)", "Effects\\Glow.dds", i);  // warm
  Allocations allocs;
  int i = 0;
  for (auto _ : state) Vision::Error.Warning("Texture '%s' not found (%d)", "Effects\\Glow.dds", i++);
  allocs.Report(state);
  state.counters["records_kept"] = (double)Vision::Error.GetWarnings().size();
  Vision::Error.ClearRecords();
}
BENCHMARK(BM_EngineWarningLine)->Iterations(1000000);
}  // namespace
