// Entity life cycle in the game object: creating, removing and disposing many
// entities, as a level load and unload do.
#include <benchmark/benchmark.h>

#include <vector>

#include "Vision/Vision.h"

namespace {
VType* EntityType() { return V_RUNTIME_CLASS(VisBaseEntity_cl); }

void CreateEntities(int n, std::vector<VisBaseEntity_cl*>& out) {
  out.clear();
  out.reserve((size_t)n);
  for (int i = 0; i < n; ++i) out.push_back(Vision::Game.CreateEntity(EntityType(), hkvVec3((float)i, 0, 0)));
}

// Create n entities, remove every one, dispose them at the frame end.
void BM_CreateRemoveDispose(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::vector<VisBaseEntity_cl*> entities;
  for (auto _ : state) {
    CreateEntities(n, entities);
    for (VisBaseEntity_cl* e : entities) e->Remove();
    Vision::Game.DisposeRemovedEntities();
    if (Vision::Game.GetEntityCount() != 0) state.SkipWithError("entities left over");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateRemoveDispose)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Disposing every entity of a scene (unload): only the disposal is timed.
void BM_DisposeAllEntities(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::vector<VisBaseEntity_cl*> entities;
  for (auto _ : state) {
    state.PauseTiming();
    CreateEntities(n, entities);
    state.ResumeTiming();
    Vision::Game.DisposeAllEntities();
  }
  if (Vision::Game.GetEntityCount() != 0) state.SkipWithError("entities left over");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DisposeAllEntities)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same while a queue of messages for a long-lived object waits: disposing an
// entity withdraws its own messages only.
void BM_DisposeAllEntitiesWithPostedMessages(benchmark::State& state) {
  const int n = (int)state.range(0);
  VisTypedEngineObject_cl receiver;
  std::vector<VisBaseEntity_cl*> entities;
  for (auto _ : state) {
    state.PauseTiming();
    CreateEntities(n, entities);
    for (int i = 0; i < 1000; ++i) Vision::Game.PostMsg(&receiver, i);
    state.ResumeTiming();
    Vision::Game.DisposeAllEntities();
    state.PauseTiming();
    Vision::Game.RemoveMsg(&receiver);
    state.ResumeTiming();
  }
  if (Vision::Game.GetEntityCount() != 0) state.SkipWithError("entities left over");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DisposeAllEntitiesWithPostedMessages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
}  // namespace
