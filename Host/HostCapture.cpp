#include "HostCapture.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/VDiskFileInStream.h"
#include "Characters/CMover.h"
#include "HostSaveRoot.h"
#include "HostTimeline.h"
#include "Renderer/Capture/VRenderTargetObjectManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

namespace {

// What the host reads back from a file: its size and two of its pixels.
struct ReadBack {
  bool ok = false;
  int width = 0, height = 0;
  long bytes = 0;
  unsigned char centre[4] = {0, 0, 0, 0}, corner[4] = {0, 0, 0, 0};
};

ReadBack Read(const std::string& file) {
  ReadBack r;
  // A plain file only, never waited on.
  int64_t size = 0;
  FILE* f = VDiskFileInStream::OpenPlainFile(file.c_str(), &size);
  if (!f) return r;
  r.bytes = (long)size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ReadBack();
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8) {
    r.width = (int)png_get_image_width(png, info);
    r.height = (int)png_get_image_height(png, info);
    row.resize((size_t)r.width * 4);
    for (int y = 0; y < r.height; ++y) {
      png_read_row(png, row.data(), nullptr);
      if (y == 0)
        for (int c = 0; c < 4; ++c) r.corner[c] = row[(size_t)c];
      if (y == r.height / 2)
        for (int c = 0; c < 4; ++c) r.centre[c] = row[(size_t)(r.width / 2) * 4 + (size_t)c];
    }
    png_read_end(png, nullptr);
    r.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return r;
}

// The entity's model drawn with one technique on every surface, as the game's shader
// provider would give it.
void GiveShaders(VisBaseEntity_cl* e, VCompiledTechnique* t) {
  if (e && e->GetMesh() && !e->GetActiveShaderSet()) e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(e->GetMesh(), t));
}

bool Report(const char* name, const std::string& file) {
  const ReadBack r = Read(file);
  if (!r.ok) return false;
  HostTimeline::Event("capture %s: %dx%d, %ld bytes; centre (%d, %d) RGBA %d %d %d %d, corner (0, 0) RGBA %d %d %d %d", name, r.width,
                      r.height, r.bytes, r.width / 2, r.height / 2, r.centre[0], r.centre[1], r.centre[2], r.centre[3], r.corner[0],
                      r.corner[1], r.corner[2], r.corner[3]);
  return true;
}

}  // namespace

bool HostCapture::Run(const char* szDir, CMover* pPlayer) {
  if (!szDir || !pPlayer) return false;
  const std::filesystem::path dir = std::filesystem::absolute(szDir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  HostSaveRoot root(dir.c_str());
  if (!root.IsOpen()) return false;
  // The camera looks at the player from 400 in front of it, along +x.
  VisContextCamera_cl* camera = Vision::Renderer.GetRendererNode(0)->GetReferenceContext()->GetCamera();
  const hkvVec3 saved = camera->GetPosition();
  const hkvMat3 savedRotation = camera->GetRotationMatrix();
  camera->SetRotationMatrix(hkvMat3());
  VCompiledTechniquePtr technique = new VCompiledTechnique("HostCapture");
  technique->AddShader(new VCompiledShaderPass("HostCapturePass"));
  GiveShaders(pPlayer, technique);
  camera->SetPosition(pPlayer->GetPosition() + hkvVec3(-400, 0, 90));
  bool ok = VRenderTargetObjectManager::GetInstance()->SavePNGMover("Player.png", pPlayer) && Report("Player.png", (dir / "Player.png").string());
  // The gate prop, alone (the player stands beside it and is not in the picture).
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", pPlayer->GetPosition() + hkvVec3(0, 400, 0), "Models\\Gate.model");
  if (gate) {
    gate->SetEntityKey("CaptureGate");
    // The prop's model gives no bounds: its collision box is the gate's frame.
    const hkvAlignedBBox frame(hkvVec3(-10, -80, 0), hkvVec3(10, 80, 220));
    gate->SetCollisionBoundingBox(&frame);
    GiveShaders(gate, technique);
    camera->SetPosition(gate->GetPosition() + hkvVec3(-500, 0, 100));
    ok = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Gate.png", gate) && Report("Gate.png", (dir / "Gate.png").string()) && ok;
    gate->Remove();
  } else {
    ok = false;
  }
  camera->SetPosition(saved);
  camera->SetRotationMatrix(savedRotation);
  return ok;
}
