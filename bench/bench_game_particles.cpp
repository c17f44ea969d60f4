// The game particles' per-frame work: 1,000 effect particles on the bones of ten
// characters set up like the host's player (animated, each particle on one of the
// skeleton's bones and playing a never-ending effect): their think (placement at
// the bone's current pose, the rotation mask, the effect placed, ageing at the
// character's animation speed), the same with the yaw-only rotation mask (the
// Euler decomposition), and whole frames through the frame driver; and the
// per-frame update of a particle row of 30 elements between two characters.
// Items are particles (rows: elements) per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Effects/ContinuityObjectManager.h"
#include "Effects/GameParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCharacters = 10;

struct Scene {
  std::vector<CMover*> movers;
  std::vector<GameParticleEffect_cl*> particles;
  explicit Scene(int particleCount, int rotationMask = 7) {
    static bool s_bRoot = VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    (void)s_bRoot;
    Vision::Init();
    for (int i = 0; i < kCharacters; ++i) {
      auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3((float)i * 200.0f, 0, 0)));
      m->SetType(1);
      m->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      m->ChangeSequence(i % 2 ? "B_Run" : "A_Attack01", 1);
      movers.push_back(m);
    }
    VisSkeleton_cl* skeleton = movers[0]->GetMesh()->GetSkeleton();
    for (int i = 0; i < particleCount; ++i) {
      auto* p = static_cast<GameParticleEffect_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
      p->SetParticleObjectFile("Particles\\HandGlow.xml", true);
      p->SetUpdateRot(rotationMask);
      p->AttachToBone(movers[(size_t)(i % kCharacters)], skeleton->GetBone(i % skeleton->GetBoneCount())->m_sBoneName,
                      hkvVec3(0, 0, 5), hkvQuat());
      particles.push_back(p);
    }
    Vision::RunFrame(kFrame);  // the timer's step is one frame from here on
    for (GameParticleEffect_cl* p : particles) p->Show();
  }
  ~Scene() {
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
};

void BM_BoneParticleThink(benchmark::State& state) {
  Scene scene((int)state.range(0));
  for (auto _ : state)
    for (GameParticleEffect_cl* p : scene.particles) p->ThinkFunction();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoneParticleThink)->Arg(1000);

void BM_BoneParticleThinkYawOnly(benchmark::State& state) {
  Scene scene((int)state.range(0), 1);
  for (auto _ : state)
    for (GameParticleEffect_cl* p : scene.particles) p->ThinkFunction();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoneParticleThinkYawOnly)->Arg(1000);

void BM_FrameWithBoneParticles(benchmark::State& state) {
  Scene scene((int)state.range(0));
  for (auto _ : state) Vision::RunFrame(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithBoneParticles)->Arg(0)->Arg(1000);

void BM_RowUpdate30(benchmark::State& state) {
  Scene scene(0);
  CMover* from = scene.movers[0];
  CMover* to = scene.movers[kCharacters - 1];  // 1,800 apart: elements of 30 fill the cap of 30
  ContinuityObject* row = ContinuityObjectManager::GetInstance()->CreateObject("Particles\\Beam.xml", from, "Bip01 Head", to, "Bip01 Head");
  row->Play(1e9f, 0.0f);
  Vision::RunFrame(kFrame);
  row->ThinkFunction();
  if (row->GetRowEffectCount() != 30) state.SkipWithError("the row does not hold 30 elements");
  for (auto _ : state) row->ThinkFunction();
  state.SetItemsProcessed(state.iterations() * 30);
  ContinuityObjectManager::GetInstance()->ClearObject();
  ContinuityObjectManager::GetInstance()->DeInitFunction();
}
BENCHMARK(BM_RowUpdate30);
}  // namespace
