#include "Effects/VDecalObject.h"

#include <cmath>
#include <cstring>

#include "Base/VFileAccessManager.h"
#include "Base/VPathHelper.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "Vision/Renderer/VTexAnimInfo.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Windows/VWindows.h"

namespace {
constexpr float RAND_SCALE = 1.0f / 32767.0f;
constexpr float RADIUS_JITTER = 15.0f;
constexpr float PROJECTION_HEIGHT = 5.0f;
constexpr float FADE_OUT_TIME = 0.5f;
constexpr int TEXTURE_LOAD_FLAGS = 4;
constexpr int TRANSPARENCY_ALPHA = 2;
}  // namespace

VProjectedWallmark* VDecalObject::PrintDecal(const char* szTextureFile, const hkvVec3& vPosition, float fRotationRange, float fSize,
                                             float fLifeTime) {
  if (!szTextureFile || !VFileAccessManager::GetInstance().Exists(szTextureFile)) return nullptr;
  // Values that are not numbers are refused before anything is drawn from the
  // random sequence or a texture is made.
  if (!vPosition.isValid() || !std::isfinite(fRotationRange) || !std::isfinite(fSize) || !std::isfinite(fLifeTime)) return nullptr;
  const float rotation = (float)WinCRT::rand() * RAND_SCALE * fRotationRange;
  const float radius = fSize + (float)WinCRT::rand() * RAND_SCALE * RADIUS_JITTER;

  // Held for the decal's making: loading the frames warns about a frame that does not load
  // (report callbacks, a call out), and a host may purge the unused textures there, this
  // one among them while only the texture manager keeps it.
  VTextureObjectPtr texture;
  // Exactly ".texanim" (letter case counts): an animated texture of every frame listed.
  if (strcmp(VPathHelper::GetExtension(szTextureFile).AsChar(), "texanim") == 0) {
    texture = Vision::TextureManager.CreateTextureObject(VPathHelper::RemoveExtension(szTextureFile));
    TextureAnimInfo_t* info = new TextureAnimInfo_t();
    VTexAnimInfo::LoadAllFrames(info, szTextureFile, Vision::TextureManager, TEXTURE_LOAD_FLAGS);
    texture->SetAnimationInfo(info);
  } else {
    texture = Vision::TextureManager.Load2DTexture(szTextureFile, TEXTURE_LOAD_FLAGS);
  }
  return VWallmarkManager::GlobalManager().CreateProjectedWallmark(
      vPosition, vPosition + hkvVec3(0.0f, 0.0f, PROJECTION_HEIGHT), radius, radius * 3.0f, texture, TRANSPARENCY_ALPHA,
      VColorRef(255, 255, 255, 255), rotation, fLifeTime, fLifeTime > 0.0f ? FADE_OUT_TIME : 0.0f);
}
