// The per-entity effects' own work: rim lighting on up to 200 entities (a frame of its
// tick, pre-pass and composite), the movement effect's copy of a 20,000-vertex
// skinned mesh, object motion blur on up to 200 entities (a whole frame of its pre-pass
// and composite, every entity in a new pose each frame), and the skinned-vertex cache:
// a hit (the pose of the same frame asked again) against a refresh (a new frame, the
// mesh skinned). After the first round nothing is allocated: "allocs_per_iter" stays 0.
// Last, whole warm game frames (the scene manager's tick and the engine frame) of 25
// and 100 animated characters in each per-entity effect and in all of them at once:
// "allocs_per_frame" stays 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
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
#include "Vision/Renderer/VisShaderSet_cl.h"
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

// ---------------------------------------------------------------- warm game frames

// The per-entity effects as the game uses them, on n characters.
// (None: the characters alone, what the frame costs without the effects.)
enum BenchEffect_e {
  EFFECT_MOVEMENT,
  EFFECT_RIMLIGHTING,
  EFFECT_MOTIONBLUR,
  EFFECT_FAKEHDR,
  EFFECT_BOSSDEATH,
  EFFECT_SCREENFOCUSING,
  EFFECT_SWAY,
  EFFECT_ALL,
  EFFECT_NONE
};
const char* const kEffectNames[] = {"movement", "rim lighting", "motion blur", "fake HDR", "boss death", "screen focusing", "sway", "all", "none"};
}  // namespace

// A character of the game that is the own player (the movement and motion-blur effects
// take only the own player's characters).
class BenchEffectMover : public CMover {
 public:
  int IsMyPlayer() override { return 1; }
  V_DECLARE_DYNCREATE(BenchEffectMover)
};
V_IMPLEMENT_DYNCREATE(BenchEffectMover, CMover, &Vision::GetEngineModule())

namespace {
constexpr float kGameFrame = 1.0f / 60.0f;

// The engine and the scene manager running, n characters of the sample player (its
// animations, a model whose body carries the glow effect, the cel shading, skinned on
// the processor), half of them running and half attacking, in the chosen effects (boss
// death and screen focusing also take a particle effect by every fifth character).
class EffectCrowd {
 public:
  EffectCrowd(int n, int effect) {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);
    m_sDir = (std::filesystem::temp_directory_path() / ("qv_bench_entity_effects_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(m_sDir + "/BenchGlow");
    {
      std::ifstream in(std::string(QV_SAMPLE_DATA_DIR) + "/Character/Player/PC_A/PC_A.model", std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string model = text.str();
      const std::string body = "<surface name=\"Body\"/>";
      if (model.find(body) != std::string::npos) model.replace(model.find(body), body.size(), "<surface name=\"Body\" effect=\"GlowToonEffect\"/>");
      std::ofstream(m_sDir + "/BenchGlow/PC_A.model", std::ios::binary) << model;
    }
    VFileAccessManager::GetInstance().AddDataRoot(m_sDir.c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Init();
    Vision::Video.Initialize(1280, 720);
    m_spNode = new VForwardRenderingSystem();
    m_spNode->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, m_spNode);
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    sm->Init();
    SystemOption::GetInstance()->SetMotionBlur(true);
    SystemOption::GetInstance()->SetFakeGlowEffect(true);
    VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3(-500, 0, 0));
    VTechniqueConfig cfg;
    VCompiledTechniquePtr cel =
        Vision::Shaders.CreateTechnique("GlowToonEffect", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1));
    for (int i = 0; i < n; ++i) {
      auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("BenchEffectMover", hkvVec3((float)(i % 10) * 100.0f, (float)(i / 10) * 100.0f, 0)));
      m->SetType(CMover::OBJECT_TYPE_PLAYER);
      m->SetMeshData("BenchGlow\\PC_A", "Character\\Player\\PC_A\\PC_A", 0);
      m->ChangeSequence(i % 2 ? "B_Run" : "A_Attack01", 1);
      if (VisAnimConfig_cl* config = m->VisBaseEntity_cl::GetAnimConfig(); config && !config->GetVertexAnimResult())
        config->SetVertexAnimResult(new VisVertexAnimResult_cl());
      if (cel && m->GetMesh()) m->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(m->GetMesh(), cel));
      m_Movers.push_back(m);
    }
    if (effect == EFFECT_FAKEHDR || effect == EFFECT_ALL) {
      m_spGlow = new VFakeGlowPostProcess(m_spNode, DOWNSCALE_4X);
      m_spNode->AddComponent(m_spGlow);
      m_spGlow->SetActive(true);
    }
    if (effect == EFFECT_BOSSDEATH || effect == EFFECT_ALL) sm->ShowBossDeathDirection(true);
    const VColorRef colour(120, 200, 255, 255);
    for (size_t i = 0; i < m_Movers.size(); ++i) {
      CMover* m = m_Movers[i];
      const bool all = effect == EFFECT_ALL;
      // After-images every 0.1 s, each living 0.3 s: their number rises and falls.
      if (all || effect == EFFECT_MOVEMENT) sm->MovementObject(m, 1.0e6f, 0.1f, 0.3f, colour, false);
      if (all || effect == EFFECT_RIMLIGHTING) {
        if (i % 2) sm->AddSkillQuarter(m, 1.0e6f, 1.0f, 2.0f, colour, false, 0);
        else sm->AddPostProcessCustomRimLightingMover(m, 1.0e6f, 0.8f, colour, 0.0f);
      }
      if (all || effect == EFFECT_MOTIONBLUR) sm->AttachMotionBlurMover(*m, 1.0f);
      if (all || effect == EFFECT_FAKEHDR) sm->AddFakeHDRMover(m);
      if (all || effect == EFFECT_BOSSDEATH) sm->AddBossDepthDirection(*m);
      if (all || effect == EFFECT_SCREENFOCUSING) sm->AddScreenFocusing(m, 1.0f, colour);
      if (all || effect == EFFECT_SWAY) sm->AddSwayObject(m);
      // A glowing hand by every fifth character, set apart and in focus with the characters.
      if (i % 5 == 0 && (all || effect == EFFECT_BOSSDEATH || effect == EFFECT_SCREENFOCUSING)) {
        VisParticleEffectFile_cl* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile("Particles\\HandGlow.xml");
        VisParticleEffect_cl* glow = file ? file->CreateParticleEffectInstance(m->GetPosition(), hkvVec3(), 0) : nullptr;
        if (!glow) continue;
        if (all || effect == EFFECT_BOSSDEATH) sm->AddBossDepthDirection(*glow);
        if (all || effect == EFFECT_SCREENFOCUSING) sm->AddScreenFocusing(glow);
      }
    }
    if (effect == EFFECT_SCREENFOCUSING || effect == EFFECT_ALL) sm->ShowScreenFocusing(SCREENFOCUSING_LOOP, 0.5f);
  }
  ~EffectCrowd() {
    VQuenvarelSceneManager::GetInstance()->Destroy();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    if (m_spGlow) m_spNode->RemoveComponent(m_spGlow);
    m_spGlow = nullptr;
    Vision::Game.DisposeAllEntities();
    Vision::Renderer.RemoveRendererNode(0);
    m_spNode = nullptr;
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }
  // One game frame: the host's tick of the scene manager, then the engine's frame.
  void Frame() {
    VQuenvarelSceneManager::GetInstance()->Tick(kGameFrame, hkvVec3());
    Vision::RunFrame(kGameFrame);
  }
  // Draws of the last frame made in the given context.
  int DrawsIn(const char* context) const { return (int)Vision::Renderer.GetLastFrameRecord().GetDrawsInContext(context).size(); }

 private:
  std::string m_sDir;
  VSmartPtr<VForwardRenderingSystem> m_spNode;
  VSmartPtr<VFakeGlowPostProcess> m_spGlow;
  std::vector<CMover*> m_Movers;
};

// Warm frames: after two seconds of frames (every after-image's life over several
// times, every record and pool at its size), a frame allocates nothing.
void BM_EntityEffectsWarmFrame(benchmark::State& state) {
  const int n = (int)state.range(0), effect = (int)state.range(1);
  EffectCrowd crowd(n, effect);
  for (int i = 0; i < 120; ++i) crowd.Frame();
  const char* const prePass[] = {"VPostProcessMovementRenderLoopContext", "VPostProcessCustomRimLightingRenderLoopContext",
                                 "VMotionBlurRenderLoopContext", "FakeHDRRenderContext", "BossDeathDirectionContext",
                                 "VPostProcessCustomRimLightingRenderLoopContext", "SwayContext"};
  if (effect < EFFECT_ALL && crowd.DrawsIn(prePass[effect]) < n) state.SkipWithError("not every character drew");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) crowd.Frame();
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  state.counters["characters"] = n;
  state.SetLabel(kEffectNames[effect]);
  if (allocations != 0) state.SkipWithError("a warm frame allocated");
}
BENCHMARK(BM_EntityEffectsWarmFrame)
    ->ArgsProduct({{25, 100},
                   {EFFECT_MOVEMENT, EFFECT_RIMLIGHTING, EFFECT_MOTIONBLUR, EFFECT_FAKEHDR, EFFECT_BOSSDEATH, EFFECT_SCREENFOCUSING, EFFECT_SWAY, EFFECT_ALL,
                    EFFECT_NONE}})
    ->Unit(benchmark::kMicrosecond);
}  // namespace
