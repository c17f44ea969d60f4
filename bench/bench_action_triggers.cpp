// The animation change of a character with action data, as the host's attacks
// make it: hub member 0 reaches the character's animation-trigger component,
// which sets the filter state, takes the character's scopes away, and writes the
// records of an animation with 40 triggers (judgements in two groups, sound
// plays, effects, a summon, a trajectory with its sampling file, the rest of the
// kinds) and 20 sound events (some filtered, some held back by the promotion
// level) into the character's action queue. The consumer empties the queue
// after each change. Also: the component's set-up of a whole action-data file
// (numbering 600 judgements of 100 animations), and reading a sound-action file
// of 100 animations with 20 events each.
// Items are animation changes, set-ups and file reads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/VChunkFile.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Plugin/FmodEventLoader.h"
#include "Vision/Vision.h"

namespace {
class BenchTriggerMover : public CMover {
 public:
  unsigned char GetSkillLevel() override { return 2; }
  int GetCombatType() override { return 1; }
  int GetPromotionLevel() override { return 1; }
  V_DECLARE_DYNCREATE(BenchTriggerMover)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(BenchTriggerMover, CMover, &Vision::GetEngineModule())

namespace {
std::string AttackTriggers() {
  std::string t;
  float time = 0.02f;
  auto add = [&](const std::string& attributes) {
    t += "<trigger " + attributes + " start=\"" + std::to_string(time) + "\" end=\"" + std::to_string(time + 0.4f) + "\"/>";
    time += 0.03f;
  };
  for (int i = 0; i < 6; ++i) add("kind=\"3\" name=\"hit" + std::to_string(i) + "\" group=\"" + std::to_string(i < 3 ? 1 : 2) + "\" shape=\"1\"");
  for (int i = 0; i < 4; ++i) add("kind=\"3\" name=\"hit" + std::to_string(6 + i) + "\" filter1=\"" + std::to_string(i % 2 ? 2 : 1) + "\"");
  for (int i = 0; i < 4; ++i) add("kind=\"1\" name=\"swing" + std::to_string(i) + "\"");
  for (int i = 0; i < 4; ++i) add("kind=\"11\" name=\"effect" + std::to_string(i) + "\"");
  add("kind=\"16\" monster=\"1201\" mode=\"1\"");
  add("kind=\"6\" name=\"Swing\"");
  // The other kinds, one each, up to 40 triggers.
  for (int kind = 12, count = 20; count < 40; ++kind) {
    if (kind == 16 || kind == 36) continue;
    add("kind=\"" + std::to_string(kind) + "\"");
    ++count;
  }
  return t;
}

std::string SoundEvents() {
  std::string s;
  for (int i = 0; i < 20; ++i)
    s += "<Fmod soundeventname=\"Player/Swing" + std::to_string(i) + "\" attachbone=\"Bip01 R Hand\" starttime=\"" + std::to_string(0.05f * i) +
         "\" filterdata1=\"" + std::to_string(i % 5 == 0 ? 4 : 0) + "\" PromotionLevelLimit=\"" + std::to_string(i % 7 == 0 ? 3 : 0) + "\"/>";
  return s;
}

struct Scene {
  BenchTriggerMover* mover = nullptr;
  Scene() {
    // A data directory of the run's own, removed at its end.
    static bool s_bRoot = [] {
      static char dir[] = "/tmp/qvbench.XXXXXX";
      if (!mkdtemp(dir)) return false;
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      });
      return VFileAccessManager::GetInstance().AddDataRoot(dir, true);
    }();
    (void)s_bRoot;
    Vision::Init();
    VActionResourceManager::GlobalManager().Register();
    const std::string adf = "<actiondata><animation name=\"A_Attack01\">" + AttackTriggers() + "</animation></actiondata>";
    VFileAccessManager::GetInstance().WriteAll("Chars/Hero.adf", adf.data(), adf.size());
    const std::string sounds = "<S Name=\"Hero\" Version=\"106\" ProjectName=\"Sounds/DR_Project\"><Animation AnimationName=\"A_Attack01\">" +
                               SoundEvents() + "</Animation></S>";
    VFileAccessManager::GetInstance().WriteAll("Sounds/ActionData/Hero.xml", sounds.data(), sounds.size());
    VChunkFile sdf;
    sdf.Create("Chars/Swing.sdf");
    sdf.StartChunk(1);
    sdf.WriteShort(1);
    sdf.EndChunk();
    sdf.Close();
    mover = static_cast<BenchTriggerMover*>(Vision::Game.CreateEntity("BenchTriggerMover", hkvVec3()));
    mover->AddComponent(new AnimationTriggerDetectorComponent("Chars\\Hero"));
  }
  ~Scene() {
    Vision::DeInit();
    GetFmodEventLoader()->Clear();
    AnimationTriggerController::GlobalManager().ClearSamplingFiles();
    VActionResourceManager::GlobalManager().RemoveAll();
    VActionResourceManager::GlobalManager().Unregister();
  }
};

void BM_SequenceChange(benchmark::State& state) {
  Scene scene;
  CMover* m = scene.mover;
  m->ChangeActionTrigger("A_Attack01", nullptr);
  const int records = m->GetActionBuffer().GetCount();
  for (auto _ : state) {
    m->ChangeActionTrigger("A_Attack01", nullptr);
    benchmark::DoNotOptimize(m->GetActionBuffer().GetCount());
    m->ClearActionBuffer();
  }
  state.counters["records"] = records;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SequenceChange);

void BM_ComponentSetUp(benchmark::State& state) {
  Scene scene;
  std::string adf = "<actiondata>";
  for (int a = 0; a < 100; ++a) {
    adf += "<animation name=\"A" + std::to_string(a) + "\">";
    for (int j = 0; j < 6; ++j) adf += "<trigger kind=\"3\" start=\"0.1\"/><trigger kind=\"0\"/>";
    adf += "</animation>";
  }
  adf += "</actiondata>";
  VFileAccessManager::GetInstance().WriteAll("Chars/Big.adf", adf.data(), adf.size());
  auto* c = new AnimationTriggerDetectorComponent("Chars\\Big");
  scene.mover->AddComponent(c);
  for (auto _ : state) {
    c->Init();
    benchmark::DoNotOptimize(c->GetAttackEventCount());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComponentSetUp);

void BM_SoundActionFile(benchmark::State& state) {
  Scene scene;
  std::string xml = "<S Name=\"Many\" Version=\"106\" ProjectName=\"Sounds/DR_Project\">";
  for (int a = 0; a < 100; ++a) xml += "<Animation AnimationName=\"A" + std::to_string(a) + "\">" + SoundEvents() + "</Animation>";
  xml += "</S>";
  VFileAccessManager::GetInstance().WriteAll("Sounds/ActionData/Many.xml", xml.data(), xml.size());
  FmodEventLoader& loader = *GetFmodEventLoader();
  for (auto _ : state) {
    loader.LoadFromXML("Sounds\\ActionData\\Many.xml", "bench");
    benchmark::DoNotOptimize(loader.GetEntryCount());
    state.PauseTiming();
    loader.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoundActionFile);
}  // namespace
