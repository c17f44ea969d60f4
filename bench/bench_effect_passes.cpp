// The per-object callbacks of the world text, picture and billboard passes over 1,000
// mesh-buffer objects, each with a full record (size, fade distances, offset) at its own
// distance from the camera. Measured: the callbacks alone (called as the renderer calls
// them, kind 4), and the renderer's draw of the 1,000 objects with the pass (the callback
// and the draw record). Then the character passes' callbacks over 1,000 characters'
// sub-meshes (each callback makes sure it was given a pass of its own class). After the
// first round nothing is allocated: "allocs_per_round" must stay 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchAllocations.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ShaderPasses/VCorruptSkinShader.h"
#include "Renderer/ShaderPasses/VDawnreaverBodyShader.h"
#include "Renderer/ShaderPasses/VDawnreaverDefaultToonShader.h"
#include "Renderer/ShaderPasses/VDawnreaverHairShader.h"
#include "Renderer/ShaderPasses/VDiscardShader.h"
#include "Renderer/ShaderPasses/VText3DShaderShader.h"
#include "Renderer/ShaderPasses/VTexure3DBillboardShader.h"
#include "Renderer/ShaderPasses/VTexure3DShaderShader.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
// Every round covers this many objects, and the checks of drawn objects and draw records use the
// same number, so changing it alone keeps them consistent.
constexpr int kObjects = 1000;
// Only has to be the same name for registering the library text and for loading it in Pass.
const char* const kLibrary = "shaders\\BenchWorldPasses.ShaderLib";

// Sets up the process-wide engine state that the benchmarks here share, and tears it down again,
// so a benchmark makes one on its stack before it touches a pass. The destructor runs on early
// returns too, so a skipped benchmark does not leave its data root or view rate to the next one.
struct WorldObjects {
  // Objects are handed raw pointers into this vector, so it must not be resized once they exist
  // and must outlive their use.
  std::vector<float> records;  // six words per object
  std::vector<VisMeshBufferObjectPtr> objects;
  // Holds the same objects as the vector above, in the form that the render loop helper takes.
  VisMeshBufferObjectCollection_cl list;
  // Keeps each technique referenced, because Pass hands out only a raw pointer to a pass inside
  // it.
  std::vector<VCompiledTechniquePtr> techniques;
  WorldObjects() {
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    SetDebuggerAttached(false);
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    VQuenvarelSceneManager::GetInstance()->Init();
    // No video mode is opened here, so the screen size is announced by triggering the resize
    // callback directly.
    VisVideoChangedDataObject_cl size(&Vision::Callbacks.OnEditorViewResized, 1920, 1080);
    Vision::Callbacks.OnEditorViewResized.TriggerCallbacks(&size);
    // The view rate is static state of the pass class, which is why the destructor resets it.
    VTexure3DShaderShader::SetViewRate(2560, 1440);
    // With the camera at the origin, an object's distance is simply the length of its position
    // vector.
    VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3());
    Vision::Shaders.RegisterLibraryText(
        kLibrary,
        "<ShaderLib>"
        "<Technique name=\"Text\"><Pass name=\"Text\" class=\"VText3DShaderShader\">"
        "<Constant name=\"vViewportSize\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"fTextHalfWidth\" register=\"1\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
        "<Technique name=\"Texture\"><Pass name=\"Texture\" class=\"VTexure3DShaderShader\">"
        "<Constant name=\"vViewportSize\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"vTexSize\" register=\"1\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"vPosOffset\" register=\"2\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
        "<Technique name=\"Billboard\"><Pass name=\"Billboard\" class=\"VTexure3DBillboardShader\">"
        "<Constant name=\"ShapeParameters\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"vTexSize\" register=\"1\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
        "</ShaderLib>");
    // Sized in one step before the loop, since growing the vector later would move the words that
    // r points at.
    records.resize((size_t)kObjects * 6);
    for (int i = 0; i < kObjects; ++i) {
      float* r = &records[(size_t)i * 6];
      // Widths cycle through seven values, 64 to 70, so neighbouring objects never have equal
      // sizes: object 6 gets 70 and object 7 gets 64 again.
      r[0] = 64.0f + (float)(i % 7);
      r[1] = 32.0f;
      r[2] = 500.0f;
      r[3] = 2500.0f;
      r[4] = 4.0f;
      r[5] = -2.0f;
      VisMeshBufferObjectPtr o = new VisMeshBufferObject_cl();
      // For example, object 500 stands at (1500, 50, 0), about 1,501 away and so between the fade
      // distances 500 and 2500, while object 999 at (2997, 90, 0) is beyond both.
      o->SetPosition(hkvVec3((float)(i * 3), (float)(i % 11) * 10.0f, 0.0f));  // 0 to ~3,000 away: before, inside and past the fade
      o->SetUserData(r);
      objects.push_back(o);
      list.AppendEntry(o);
    }
  }
  ~WorldObjects() {
    // Objects, list and techniques go first, while the scene manager, shader system and renderer
    // are still up. Left to the members' own destructors, they would be released only after those
    // had been reset.
    for (VisMeshBufferObjectPtr& o : objects) o->DisposeObject();
    list.Clear();
    objects.clear();
    techniques.clear();
    VTexure3DShaderShader::ResetViewRate();
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::Shaders.Reset();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    SetDebuggerAttached(true);
  }
  // Makes a new technique from the world library on each call and returns its first pass, or null
  // if the technique could not be made. The pointer is good only as long as this WorldObjects
  // lives.
  VCompiledShaderPass* Pass(const char* technique) {
    VTechniqueConfig cfg;
    VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
    techniques.push_back(t);
    return t ? t->GetShader(0) : nullptr;
  }
};

// Times rounds of kObjects callbacks after a first round (already run): each round
// adds 1 to drawn per object drawn; allocations after the first round fail the benchmark.
template <class Round>
void MeasureRounds(benchmark::State& state, Round& round, long long& drawn, const char* skipped) {
  // Read after the caller's warm-up round, so storage made on first use is not counted.
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    round();
    benchmark::DoNotOptimize(drawn);
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_round"] = (double)allocations / (double)state.iterations();
  // Rate and invert together give time divided by count: 1,000 iterations of 50 microseconds are
  // 0.05 s over 1,000,000 objects, reported as 50n.
  state.counters["per_object_ns"] = benchmark::Counter((double)kObjects * (double)state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (allocations != 0) state.SkipWithError("a round allocated after the first");
  // The extra one is the caller's warm-up round, so drawn must start at 0 and that round must run
  // exactly once. Ten iterations have to give 11,000.
  if (drawn != (long long)kObjects * ((long long)state.iterations() + 1)) state.SkipWithError(skipped);
}

// The callback alone, 1,000 objects a round.
void BM_WorldPassCallbacks(benchmark::State& state, const char* technique) {
  WorldObjects world;
  VCompiledShaderPass* pass = world.Pass(technique);
  // A missing pass also ends up as a null callback, so the one check below covers both cases.
  VShaderPassConstantsCallback callback = pass ? pass->GetConstantsCallback() : nullptr;
  if (!callback) {
    state.SkipWithError("the pass has no callback");
    return;
  }
  // One item serves all calls; the kind is set once and only the object pointer changes.
  VisRenderItem_t item;
  item.m_iKind = VIS_RENDERITEM_MESHBUFFEROBJECT;
  long long drawn = 0;
  auto round = [&] {
    for (const VisMeshBufferObjectPtr& o : world.objects) {
      item.m_pObject = o.GetPtr();
      // A callback returning 0 counts as an object to draw; any other result leaves the total
      // short and fails the check in MeasureRounds.
      drawn += callback(VSCS_PER_DRAW, &item, pass) == 0 ? 1 : 0;
    }
  };
  round();
  // Nothing is drawn in this benchmark, so the buffer's writes since the last draw are cleared by
  // hand after the warm-up.
  pass->GetConstantBuffer(0)->ClearWritesSinceDraw();
  MeasureRounds(state, round, drawn, "an object was skipped");
}
// The last argument must match a Technique name in the registered library text, or the benchmark
// is skipped with an error.
BENCHMARK_CAPTURE(BM_WorldPassCallbacks, text, "Text")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldPassCallbacks, texture, "Texture")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldPassCallbacks, billboard, "Billboard")->Unit(benchmark::kMicrosecond);

// The renderer's draw of the 1,000 objects with the pass: callback and draw record.
void BM_WorldPassDraws(benchmark::State& state, const char* technique) {
  WorldObjects world;
  VCompiledShaderPass* pass = world.Pass(technique);
  if (!pass) {
    state.SkipWithError("no pass");
    return;
  }
  // Warm-up draw, kept out of the allocation count. The frame record is then emptied so that the
  // first timed round starts from zero draws.
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(world.list, *pass, 0xFFFFFFFFu);
  Vision::Renderer.GetFrameRecord().Clear();
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(world.list, *pass, 0xFFFFFFFFu);
    state.PauseTiming();
    // Needs the record emptied after every round: without the Clear below, the second round would
    // find 2,000 draws. The pause stops only the clock, so an allocation made here would still be
    // counted.
    if ((int)Vision::Renderer.GetFrameRecord().GetDraws().size() != kObjects) state.SkipWithError("not every object drew");
    Vision::Renderer.GetFrameRecord().Clear();
    state.ResumeTiming();
  }
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_round"] = (double)allocations / (double)state.iterations();
  if (allocations != 0) state.SkipWithError("a round allocated after the first");
}
BENCHMARK_CAPTURE(BM_WorldPassDraws, text, "Text")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldPassDraws, texture, "Texture")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldPassDraws, billboard, "Billboard")->Unit(benchmark::kMicrosecond);

// The character passes' callbacks as the renderer calls them for a character's sub-mesh
// (kind 7), 1,000 characters a round (half of them half faded), each with an outline.
void BM_CharacterPassCallbacks(benchmark::State& state, const char* technique) {
  // Used here for its engine setup and teardown; the rounds go over characters instead of its mesh
  // objects.
  WorldObjects world;
  // Register numbers repeat within a pass because constants marked for the vertex stage are
  // numbered apart from those without a stage, as with LightVecDefault and globalAlpha, both at 0.
  Vision::Shaders.RegisterLibraryText(
      "shaders\\BenchCharacterPasses.ShaderLib",
      "<ShaderLib>"
      "<Technique name=\"Toon\"><Pass name=\"Toon\" class=\"VDawnreaverDefaultToonShader\">"
      "<Constant name=\"LightVecDefault\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
      "<Constant name=\"OutlineThickness\" register=\"1\" type=\"float4\" stage=\"vertex\"/>"
      "<Constant name=\"globalAlpha\" register=\"0\" type=\"float4\"/><Constant name=\"AttackedColor\" register=\"1\" type=\"float4\"/>"
      "<Constant name=\"OutlineColor\" register=\"2\" type=\"float4\"/></Pass></Technique>"
      "<Technique name=\"Hair\"><Pass name=\"Hair\" class=\"VDawnreaverHairShader\">"
      "<Constant name=\"LightVecHair\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
      "<Constant name=\"hairColor\" register=\"0\" type=\"float4\"/><Constant name=\"ShadowColor\" register=\"1\" type=\"float4\"/>"
      "<Constant name=\"globalAlpha\" register=\"2\" type=\"float4\"/><Constant name=\"AttackedColor\" register=\"3\" type=\"float4\"/>"
      "</Pass></Technique>"
      "<Technique name=\"Body\"><Pass name=\"Body\" class=\"VDawnreaverBodyShader\">"
      "<Constant name=\"LightVecBody\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
      "<Constant name=\"BodyColor\" register=\"0\" type=\"float4\"/><Constant name=\"BoneColor\" register=\"1\" type=\"float4\"/>"
      "<Constant name=\"globalAlpha\" register=\"2\" type=\"float4\"/><Constant name=\"AttackedColor\" register=\"3\" type=\"float4\"/>"
      "</Pass></Technique>"
      "<Technique name=\"Discard\"><Pass name=\"Discard\" class=\"VDiscardShader\">"
      "<Constant name=\"OutlineThickness\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
      "<Constant name=\"globalAlpha\" register=\"0\" type=\"float4\"/><Constant name=\"AttackedColor\" register=\"1\" type=\"float4\"/>"
      "<Constant name=\"DiscardOffset\" register=\"2\" type=\"float4\"/></Pass></Technique>"
      "</ShaderLib>");
  VTechniqueConfig cfg;
  // Held in a local because WorldObjects::Pass loads only the world library. Being declared after
  // world, it is released before world's destructor resets the shader system.
  VCompiledTechniquePtr t =
      Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\BenchCharacterPasses.ShaderLib"));
  VCompiledShaderPass* pass = t ? t->GetShader(0) : nullptr;
  VShaderPassConstantsCallback callback = pass ? pass->GetConstantsCallback() : nullptr;
  if (!callback) {
    state.SkipWithError("the pass has no callback");
    return;
  }
  std::vector<CMover*> characters;
  for (int i = 0; i < kObjects; ++i) {
    // The cast is unchecked and relies on the class name creating a CMover.
    auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3((float)i, 0, 0)));
    // Even-numbered characters get 0.5, so 500 of the 1,000 are half faded.
    m->SetGlobalAlpha(i % 2 ? 1.0f : 0.5f);
    m->SetOutlineThickness(2.0f);
    characters.push_back(m);
  }
  // One surface is shared by all characters; the smart pointer keeps it alive while the item
  // refers to it.
  VisSurfacePtr surface = new VisSurface_cl("Skin");
  VisRenderItem_t item;
  item.m_iKind = VIS_RENDERITEM_ENTITYSUBMESH;
  item.m_pSurface = surface;
  long long drawn = 0;
  auto round = [&] {
    for (CMover* m : characters) {
      item.m_pObject = m;
      drawn += callback(VSCS_PER_DRAW, &item, pass) == 0 ? 1 : 0;
    }
  };
  round();
  MeasureRounds(state, round, drawn, "a character was skipped");
  // Characters belong to the game object, not to the vector, and must go before world's destructor
  // takes the scene manager down. The early return above comes before any are created.
  Vision::Game.DisposeAllEntities();
}
// The names here refer to the character library registered inside the benchmark, not to the world
// library.
BENCHMARK_CAPTURE(BM_CharacterPassCallbacks, toon, "Toon")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CharacterPassCallbacks, hair, "Hair")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CharacterPassCallbacks, body, "Body")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CharacterPassCallbacks, discard, "Discard")->Unit(benchmark::kMicrosecond);
}  // namespace
