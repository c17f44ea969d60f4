// The hot animation path: N animated player entities advanced by the frame
// driver (state machine, pitch, upper-body and damage mixers, events), one
// config update alone, the look-at update, and the action queue's insert in
// time order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Characters/CActionBuffer.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

namespace {
class BenchAnimEntity : public VisBaseEntity_cl, public VAnimationEntity_cl {
 public:
  hkvVec3 m_vTarget{200.0f, -300.0f, 150.0f};
  int GetLookAtPosition(hkvVec3& t) override {
    t = m_vTarget;
    return 1;
  }
  void MessageFunction(int, intptr_t, intptr_t) override { ++m_iEvents; }
  int m_iEvents = 0;
  V_DECLARE_DYNCREATE(BenchAnimEntity)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(BenchAnimEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

namespace {
const char* kModel = "Character\\Player\\PC_A\\PC_A.model";

struct Scene {
  std::vector<BenchAnimEntity*> entities;
  explicit Scene(int n) {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    Vision::Init();
    for (int i = 0; i < n; ++i) {
      auto* e = static_cast<BenchAnimEntity*>(Vision::Game.CreateEntity("BenchAnimEntity", hkvVec3((float)i * 100.0f, 0, 0), kModel));
      e->SetThinkFunctionStatus(FALSE);
      e->SetPreThinkFunctionStatus(FALSE);
      e->SetupAnim("Character\\Player\\PC_A\\PC_A.anim", "Character\\Player\\PC_A\\PC_A.vTransition", e);
      e->SetupAnimInput(1, e, 255);
      e->ChangeAnimation(e, i % 2 ? "B_Run" : "A_Attack01", 1);
      e->SetupPitchAnimation("B_Stand", 0.0f, 1.0f);
      e->UpdatePitchBlendWeight(0.3f);
      e->BlendInUpperBodyAnimation(100.0f, "U_Wave", 1, 1.0f, 0.0f);
      e->UpperDamageAnimation(100.0f, "D_Hit");
      entities.push_back(e);
    }
  }
  ~Scene() { Vision::DeInit(); }
};

// Whole frames: every entity's config advanced through the frame driver.
void BM_AnimatedEntitiesPerFrame(benchmark::State& state) {
  Scene scene((int)state.range(0));
  for (auto _ : state) Vision::RunFrame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatedEntitiesPerFrame)->Arg(1)->Arg(16)->Arg(128);

// One entity's config update and the pose it produces.
void BM_ConfigUpdateAndPose(benchmark::State& state) {
  Scene scene(1);
  BenchAnimEntity* e = scene.entities[0];
  for (auto _ : state) {
    e->GetAnimConfig()->Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(e->GetFinalResult()->GetCurrentLocalSpaceResult());
  }
}
BENCHMARK(BM_ConfigUpdateAndPose);

// Head and arm look-at of one entity per frame.
void BM_LookAt(benchmark::State& state) {
  Scene scene(1);
  BenchAnimEntity* e = scene.entities[0];
  for (auto _ : state) {
    benchmark::DoNotOptimize(e->UpdateLookatHeadRotation(e, 1.0f / 60.0f));
    benchmark::DoNotOptimize(e->UpdateLookatArmRotation(e, 1.0f / 60.0f));
    e->m_vTarget.x = -e->m_vTarget.x;
  }
}
BENCHMARK(BM_LookAt);

// Filling an action queue with records in random time order, then emptying it.
void BM_ActionQueueInsert(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::vector<tagACTION_BUFFER> records;
  srand(1);
  for (int i = 0; i < n; ++i) {
    tagACTION_BUFFER r((uint8_t)(i % 7), (float)(rand() % 1000) / 100.0f);
    r.AddValue(i);
    records.push_back(r);
  }
  CActionBuffer queue;
  for (auto _ : state) {
    for (const tagACTION_BUFFER& r : records) queue.Add(r);
    while (queue.PopFront()) {
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ActionQueueInsert)->Arg(10)->Arg(100);
}  // namespace
