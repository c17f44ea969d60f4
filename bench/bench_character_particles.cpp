// The character particle events' hot paths: the frame update of 50 characters set
// up like the host's player, each running a looping animation with 20 particle
// events (on bones and on the character, timed over the 0.8 s run and shown, ended
// and restarted as it loops), measured alone (the component manager's update with
// the animations advanced by hand) and in whole frames through the frame driver;
// and one animation change of a character between two animations of 20 events
// each (the former objects cleared, the new ones created with their records).
// Items are events per frame (changes: events created).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Vision.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kEvents = 20;
const char* const kBones[] = {"Bip01 R Hand", "Bip01 Head", "Bip01 Spine1", "Bip01 L UpperArm", ""};

// 20 events of an animation of the given length, spread over it.
std::string Events(float length) {
  std::string s;
  for (int i = 0; i < kEvents; ++i) {
    const float start = length * (float)i / kEvents;
    const float end = i % 5 == 4 ? -1.0f : start + length * 0.3f;
    s += "<Effect type=\"Particle\" eventname=\"e" + std::to_string(i) + "\" filename=\"Particles\\HandGlow.xml\" attachbone=\"" +
         kBones[i % 5] + "\" starttime=\"" + std::to_string(start) + "\" endtime=\"" + std::to_string(end) + "\"" +
         (i % 3 == 0 ? " fadeout=\"0.1\"" : "") + "/>";
  }
  return s;
}

// A data root of its own with the particle-event file.
const char* DataRoot() {
  static std::string s_dir;
  if (!s_dir.empty()) return s_dir.c_str();
  char dir[] = "/tmp/bench_character_particles.XXXXXX";
  if (!mkdtemp(dir)) abort();
  s_dir = dir;
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(s_dir, ec);
  });
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  files.AddDataRoot(s_dir.c_str(), true);
  files.AddDataRoot(QV_SAMPLE_DATA_DIR, false);
  const std::string text = "<ParticleEvents Label=\"Bench\" Version=\"104\"><Animation AnimationName=\"B_Run\">" + Events(0.8f) +
                           "</Animation><Animation AnimationName=\"A_Attack01\">" + Events(1.0f) + "</Animation></ParticleEvents>";
  files.WriteAll("Bench_Particle.xml", text.data(), text.size());
  return s_dir.c_str();
}

struct Scene {
  std::vector<CMover*> movers;
  explicit Scene(int characters) {
    DataRoot();
    Vision::Init();
    VCharacterParticleComponentManager::GlobalManager().OneTimeInit();
    for (int i = 0; i < characters; ++i) {
      auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3((float)(i % 10) * 200.0f, (float)(i / 10) * 200.0f, 0)));
      m->SetType(1);
      auto* particles = new VCharacterParticleComponent("Bench_Particle.xml");
      m->AddComponent(particles);
      m->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
      particles->PostInit();
      m->ChangeSequence("B_Run", 1);
      if (VisSkeletalAnimControl_cl* c = m->GetCurrentControl()) {
        c->AddFlags(VANIMCTRL_LOOP);
        c->SetCurrentSequenceTime(0.8f * (float)i / (float)characters);  // each in another place of its loop
      }
      movers.push_back(m);
    }
    // A few loops: every kind of step (shows, ends, fades, wraps) is under way.
    for (int f = 0; f < 120; ++f) Vision::RunFrame(kFrame);
  }
  ~Scene() {
    Vision::DeInit();
    VCharacterParticleComponentManager::GlobalManager().OneTimeDeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
};

// The component manager's frame update alone; the animations advance by one frame each round.
void BM_ParticleEventsUpdate(benchmark::State& state) {
  Scene scene((int)state.range(0));
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  IVisCallbackDataObject_cl update(&Vision::Callbacks.OnPerFrameSceneUpdate);
  for (auto _ : state) {
    state.PauseTiming();
    for (CMover* m : scene.movers)
      if (VisSkeletalAnimControl_cl* c = m->GetCurrentControl()) {
        float t = c->GetCurrentSequenceTime() + kFrame;
        if (t >= 0.8f) t -= 0.8f;
        c->SetCurrentSequenceTime(t);
      }
    state.ResumeTiming();
    manager.OnHandleCallback(&update);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * kEvents);
}
BENCHMARK(BM_ParticleEventsUpdate)->Arg(50);

// Whole frames through the frame driver, with and without the particle events.
void BM_FrameWithParticleEvents(benchmark::State& state) {
  Scene scene((int)state.range(0));
  if (state.range(1) == 0)
    for (CMover* m : scene.movers) m->RemoveComponent(m->GetComponentOfType<VCharacterParticleComponent>());
  for (auto _ : state) Vision::RunFrame(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0) * kEvents * state.range(1));
}
BENCHMARK(BM_FrameWithParticleEvents)->Args({50, 0})->Args({50, 1});

// One animation change of one character: 20 objects cleared, 20 created.
void BM_SequenceChange(benchmark::State& state) {
  Scene scene(1);
  CMover* m = scene.movers[0];
  bool attack = false;
  for (auto _ : state) {
    attack = !attack;
    m->ChangeSequence(attack ? "A_Attack01" : "B_Run", 1);
    state.PauseTiming();
    Vision::Game.DisposeRemovedEntities();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SequenceChange);
}  // namespace
