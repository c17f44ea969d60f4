// Object screenshots at 1920 x 1080: a whole capture of an entity (initialisation,
// drawing, PNG encoding and writing, renaming into place) against libpng's own
// encoding and writing of the same pixels with the same settings (8-bit RGBA, no
// interlacing, libpng's default compression and filters), and the engine's surface
// saving alone. Also the character passes' per-object callbacks over 1,000 sub-meshes
// (entity sub-meshes of characters with the default toon pass, static sub-meshes with the
// static mesh pass), with the allocations they make counted. And the kept surfaces of an
// alpha static entity: a mesh of 10,000 surfaces switched transparent and back, and the
// surface keeping alone.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/Capture/VRenderTargetObjectManager.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Renderer/Surfaces/VKeepSurfaces.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"
#include "Windows/VD3DX.h"
#include "BenchAllocations.h"


namespace {

struct CaptureScene {
  std::string dir;
  VSmartPtr<VForwardRenderingSystem> frs;
  VisBaseEntity_cl* entity = nullptr;
  VisRenderableTexturePtr pixels;  // the pixels of one capture, kept for the baseline

  CaptureScene() {
    char tmpl[] = "/tmp/qvbench.XXXXXX";
    dir = mkdtemp(tmpl);
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str(), true);
    Vision::Video.Initialize(1920, 1080);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, frs);
    VDynamicMesh* mesh = new VDynamicMesh("Models\\Gate.model");
    mesh->AddSurface("Gate");
    mesh->SetBoundingBox(hkvAlignedBBox(hkvVec3(-100, -100, -100), hkvVec3(100, 100, 100)));
    entity = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(600, 0, 0));
    entity->SetMesh(mesh);
    VCompiledTechniquePtr t = new VCompiledTechnique("T");
    t->AddShader(new VCompiledShaderPass("P"));
    entity->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(mesh, t));
    VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
    pixels = m->GetTexture();
    m->SavePNGEntity("warm.png", entity);
  }
  ~CaptureScene() {
    VRenderTargetObjectManager::DestroyInstance();
    Vision::Game.DisposeAllEntities();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

CaptureScene& Scene() {
  static CaptureScene s;
  return s;
}

void BM_CaptureEntity1080p(benchmark::State& state) {
  CaptureScene& s = Scene();
  for (auto _ : state) {
    const bool ok = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("shot.png", s.entity);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("capture failed");
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_CaptureEntity1080p)->Unit(benchmark::kMillisecond);

void BM_EngineSurfaceSave1080p(benchmark::State& state) {
  CaptureScene& s = Scene();
  const std::string file = s.dir + "/surface.png";
  for (auto _ : state) {
    const HRESULT hr = D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, s.pixels->GetRenderTargetSurface(), nullptr, nullptr);
    if (FAILED(hr)) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_EngineSurfaceSave1080p)->Unit(benchmark::kMillisecond);

// libpng by itself: the same image as bytes R, G, B, A, written row by row.
void BM_LibpngEncode1080p(benchmark::State& state) {
  CaptureScene& s = Scene();
  const int w = s.pixels->GetTextureWidth(), h = s.pixels->GetTextureHeight();
  std::vector<png_byte> image((size_t)w * (size_t)h * 4);
  for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
    const uint32_t p = s.pixels->GetPixels()[i];
    image[i * 4] = (png_byte)(p & 0xFF);
    image[i * 4 + 1] = (png_byte)((p >> 8) & 0xFF);
    image[i * 4 + 2] = (png_byte)((p >> 16) & 0xFF);
    image[i * 4 + 3] = (png_byte)(p >> 24);
  }
  const std::string file = s.dir + "/libpng.png";
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &image[(size_t)y * (size_t)w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_LibpngEncode1080p)->Unit(benchmark::kMillisecond);

// Ten characters with equipment and a level mesh of 100 sub-meshes, half of its
// instances flagged 0x40; the passes built from a shader library naming their classes.
struct PassScene {
  VCompiledTechniquePtr toon, level;
  std::vector<VisRenderItem_t> characterItems, staticItems;
  std::vector<VisStaticMeshInstance_cl*> meshes;
  VisSurfacePtr surface = new VisSurface_cl("Skin");

  PassScene() {
    Vision::Shaders.RegisterLibraryText(
        "shaders\\BenchPasses.ShaderLib",
        "<ShaderLib><Technique name=\"Toon\"><Pass name=\"Toon\" class=\"VDawnreaverDefaultToonShader\">"
        "<Constant name=\"LightVecDefault\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"OutlineThickness\" register=\"1\" type=\"float4\" stage=\"vertex\"/>"
        "<Constant name=\"globalAlpha\" register=\"0\" type=\"float4\"/><Constant name=\"AttackedColor\" register=\"1\" type=\"float4\"/>"
        "<Constant name=\"OutlineColor\" register=\"2\" type=\"float4\"/></Pass></Technique>"
        "<Technique name=\"Level\"><Pass name=\"Level\" class=\"VDawnreaverStaticMeshShader\">"
        "<Constant name=\"GlobalAlpha\" register=\"0\" type=\"float4\"/></Pass></Technique></ShaderLib>");
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\BenchPasses.ShaderLib");
    VTechniqueConfig cfg;
    toon = Vision::Shaders.CreateTechnique("Toon", nullptr, &cfg, 0, lib);
    level = Vision::Shaders.CreateTechnique("Level", nullptr, &cfg, 0, lib);
    for (int c = 0; c < 10; ++c) {
      auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3((float)c * 100.0f, 0, 0)));
      for (int i = 0; i < 100; ++i) {
        VisRenderItem_t item;
        item.m_pObject = m;
        item.m_iKind = VIS_RENDERITEM_ENTITYSUBMESH;
        item.m_iSubmesh = i;
        item.m_pSurface = surface;
        characterItems.push_back(item);
      }
    }
    for (int k = 0; k < 10; ++k) {
      VisStaticMeshInstance_cl* mesh = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3((float)k * 50.0f, 0, 0), "Rock");
      mesh->SetSubmeshCount(100);
      mesh->SetInstanceFlags(k % 2 ? 0x40u : 0u);
      meshes.push_back(mesh);
      for (int i = 0; i < 100; ++i) {
        VisRenderItem_t item;
        item.m_pObject = mesh;
        item.m_iKind = VIS_RENDERITEM_STATICSUBMESH;
        item.m_iSubmesh = i;
        item.m_pStaticSubmesh = mesh->GetSubmeshInstance(i);
        staticItems.push_back(item);
      }
    }
  }
};

PassScene& Passes() {
  static PassScene s;
  return s;
}

void RunCallbacks(benchmark::State& state, VCompiledShaderPass* pass, std::vector<VisRenderItem_t>& items) {
  int drawn = 0;
  for (VisRenderItem_t& item : items) drawn += pass->RunConstantsCallback(VSCS_PER_DRAW, &item) == 0;  // warm
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) {
    drawn = 0;
    for (VisRenderItem_t& item : items) drawn += pass->RunConstantsCallback(VSCS_PER_DRAW, &item) == 0;
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["drawn"] = drawn;
  state.counters["allocs/iter"] = (double)(bench::g_Allocations.load() - before) / (double)state.iterations();
  state.SetItemsProcessed(state.iterations() * (int64_t)items.size());
}

void BM_ToonPassCallbacks1000CharacterSubmeshes(benchmark::State& state) {
  PassScene& s = Passes();
  RunCallbacks(state, s.toon->GetShader(0), s.characterItems);
}
BENCHMARK(BM_ToonPassCallbacks1000CharacterSubmeshes)->Unit(benchmark::kMicrosecond);

void BM_StaticMeshPassCallbacks1000StaticSubmeshes(benchmark::State& state) {
  PassScene& s = Passes();
  RunCallbacks(state, s.level->GetShader(0), s.staticItems);
}
BENCHMARK(BM_StaticMeshPassCallbacks1000StaticSubmeshes)->Unit(benchmark::kMicrosecond);

// A wall of 10,000 surfaces on an alpha static entity, with as many effects among them as
// the benchmark's argument (each surface with parameters of its own): 16 effects, or one
// effect per surface.
struct KeepScene {
  static constexpr int kSurfaces = 10000;
  VSmartPtr<VDynamicMesh> mesh;
  VAlphaStaticEntity_cl* entity = nullptr;
  explicit KeepScene(int effects) {
    Vision::Init();
    mesh = new VDynamicMesh("Models\\Wall.model");
    for (int i = 0; i < kSurfaces; ++i) {
      char name[32], effect[32], params[32];
      std::snprintf(name, sizeof(name), "S%d", i);
      std::snprintf(effect, sizeof(effect), "Effect%d", i % effects);
      std::snprintf(params, sizeof(params), "Shine=%d", i);
      mesh->AddSurface(name, effect);
      mesh->GetSurface(i)->SetParamText(params);
    }
    entity = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3()));
    entity->SetMesh(mesh.GetPtr());
  }
};

KeepScene& Keep(int effects) {
  static std::map<int, std::unique_ptr<KeepScene>> s_Scenes;
  std::unique_ptr<KeepScene>& scene = s_Scenes[effects];
  if (!scene) scene = std::make_unique<KeepScene>(effects);
  return *scene;
}

// Switched on (every surface kept) and off (every surface put back and its record removed).
void BM_AlphaSwitch10000Surfaces(benchmark::State& state) {
  KeepScene& s = Keep((int)state.range(0));
  for (auto _ : state) {
    s.entity->SetActive(true);
    s.entity->SetActive(false);
  }
  state.SetItemsProcessed(state.iterations() * KeepScene::kSurfaces);
}
BENCHMARK(BM_AlphaSwitch10000Surfaces)->Arg(16)->Arg(KeepScene::kSurfaces)->Unit(benchmark::kMillisecond);

// The surface keeping alone: every surface kept, then every record removed, in the order kept.
void BM_KeepSurfacesSetRemove10000(benchmark::State& state) {
  KeepScene& s = Keep((int)state.range(0));
  VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
  const std::vector<VisSurfacePtr>& surfaces = s.mesh->GetSurfaces();
  for (auto _ : state) {
    for (const VisSurfacePtr& surface : surfaces) keep->Set(surface);
    for (const VisSurfacePtr& surface : surfaces) keep->Remove(surface);
  }
  state.SetItemsProcessed(state.iterations() * KeepScene::kSurfaces);
}
BENCHMARK(BM_KeepSurfacesSetRemove10000)->Arg(16)->Arg(KeepScene::kSurfaces)->Unit(benchmark::kMillisecond);

}  // namespace
