// The characters' per-frame work for 100 and 1,000 characters set up like the
// host's player (SetMeshData from the player's animation list, running or
// attacking, a tenth of them shaken): the library's own think (discard fade,
// base-bone shake, outline by distance), the pre-think with a mesh attachment at a
// bone, the buff tick with five live buffs, those three together, and whole frames
// through the frame driver (think, pre-think and the engine's animation of every
// character).
// Items are characters: the time per item is the time per character and frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CMover.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Vision.h"

namespace {
// A character whose named bones are those of its own skeleton, as a host's are.
class BenchMover : public CMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool) override {
    const int index = GetMesh() && GetMesh()->GetSkeleton() ? GetMesh()->GetSkeleton()->GetBoneIndexByName(bone) : -1;
    return index >= 0 && GetBoneCurrentWorldSpaceTransformation(index, position, rotation);
  }
  void AddAttachment(VisBaseEntity_cl* e) { m_MeshAttachments[0] = {hkvVec3(0, 5, 0), hkvVec3(90, 0, 0), "Bip01 R UpperArm", e}; }
  V_DECLARE_DYNCREATE(BenchMover)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(BenchMover, CMover, &Vision::GetEngineModule())

namespace {
constexpr float kFrame = 1.0f / 60.0f;

struct Crowd {
  std::vector<BenchMover*> movers;
  explicit Crowd(int n) {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    Vision::Init();
    for (int i = 0; i < n; ++i) {
      auto* m = static_cast<BenchMover*>(Vision::Game.CreateEntity("BenchMover", hkvVec3((float)(i % 40) * 100.0f, (float)(i / 40) * 100.0f, 0)));
      m->SetType(1);
      m->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      m->ChangeSequence(i % 2 ? "B_Run" : "A_Attack01", 1);
      m->SetDiscardTime(1e6f);  // a slow dissolve that lasts the whole run
      if (i % 10 == 0) m->SetBaseBoneMove(1e6f, 5.0f, 3.0f, 30.0f, (unsigned char)(i % 20 == 0));  // a tenth of them shaken
      m->AddAttachment(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
      for (int b = 0; b < 5; ++b) {
        tagBUFF_STATE* s = m->GetBuffStatus(b * 7);
        s->m_wBuffID = (unsigned short)(100 + b);
        s->m_fTime = b == 0 ? 0.0f : 1e6f;  // one without time limit, four counting
        m->UpdateBuffCount(0, 1);
      }
      movers.push_back(m);
    }
    CMover::m_vMyPlayerPos.set(1000, 1000, 0);
    Vision::RunFrame(kFrame);  // the timer's step is one frame from here on
  }
  ~Crowd() {
    CMover::m_vMyPlayerPos.setZero();
    Vision::DeInit();
  }
};

void BM_CharacterThink(benchmark::State& state) {
  Crowd crowd((int)state.range(0));
  for (auto _ : state)
    for (BenchMover* m : crowd.movers) m->ThinkFunction();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharacterThink)->Arg(100)->Arg(1000);

void BM_CharacterPreThink(benchmark::State& state) {
  Crowd crowd((int)state.range(0));
  for (auto _ : state)
    for (BenchMover* m : crowd.movers) m->PreThinkFunction();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharacterPreThink)->Arg(100)->Arg(1000);

void BM_CharacterBuffTick(benchmark::State& state) {
  Crowd crowd((int)state.range(0));
  for (auto _ : state)
    for (BenchMover* m : crowd.movers) m->ProcessBuffStatus(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharacterBuffTick)->Arg(100)->Arg(1000);

// The library's own work of one frame: pre-think, think and buff tick.
void BM_CharacterLibraryWork(benchmark::State& state) {
  Crowd crowd((int)state.range(0));
  for (auto _ : state)
    for (BenchMover* m : crowd.movers) {
      m->PreThinkFunction();
      m->ThinkFunction();
      m->ProcessBuffStatus(kFrame);
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharacterLibraryWork)->Arg(100)->Arg(1000);

// Whole frames: the frame driver's think, pre-think and animation of every character.
void BM_CharacterFrame(benchmark::State& state) {
  Crowd crowd((int)state.range(0));
  for (auto _ : state) Vision::RunFrame(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharacterFrame)->Arg(100)->Arg(1000);
}  // namespace
