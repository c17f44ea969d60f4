// Object screenshots at 1920 x 1080: a whole capture of an entity (initialisation,
// drawing, PNG encoding and writing, renaming into place) against libpng's own
// encoding and writing of the same pixels with the same settings (8-bit RGBA, no
// interlacing, libpng's default compression and filters), and the engine's surface
// saving alone.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/VRenderTargetObjectManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"
#include "Windows/VD3DX.h"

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

}  // namespace
