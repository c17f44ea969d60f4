/*
 * Creates, finds and keeps the engine's textures in three lists of smart pointers, one each for
 * renderable, file-loaded and empty-made textures. Callers get raw pointers, while the lists hold
 * a reference that keeps a texture alive until PurgeUnused finds no other holder. Only
 * CreateRenderableTexture purges here by itself, so loading alone never shrinks the lists. The
 * plain white and black textures sit in members of their own, which purging does not touch.
 */
#include "Vision/Renderer/VisTextureManager_cl.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Vision/Renderer/VVideo.h"

VisTextureManager_cl& VisTextureManager_cl::GetInstance() {
  static VisTextureManager_cl s;
  return s;
}

VisRenderableTexture_cl* VisTextureManager_cl::CreateRenderableTexture(const char* name, const VisRenderableTextureConfig_t& cfg) {
  // The device makes no texture beyond its largest size.
  const int maxSize = VVideo::GetInstance().GetMaxTextureSize();
  if (cfg.m_iWidth <= 0 || cfg.m_iHeight <= 0 || cfg.m_iWidth > maxSize || cfg.m_iHeight > maxSize) return nullptr;
  // Purging before the new texture is listed keeps it from being dropped at once. A caller must
  // take its own reference before the next call here, which would otherwise release the texture.
  PurgeUnused();
  VisRenderableTexture_cl* t = new VisRenderableTexture_cl(name, cfg);
  m_Textures.push_back(t);
  return t;
}

int VisTextureManager_cl::GetLiveTextureCount() const {
  int n = 0;
  // One reference is the list's own, so a count of 1 means nobody else uses the texture; a count
  // of 3 still adds just one.
  for (const auto& t : m_Textures) n += t->GetRefCount() > 1 ? 1 : 0;
  return n;
}

void VisTextureManager_cl::PurgeUnused() {
  std::erase_if(m_Textures, [](const VisRenderableTexturePtr& t) { return t->GetRefCount() <= 1; });
  std::erase_if(m_Objects, [](const VTextureObjectPtr& t) { return t->GetRefCount() <= 1; });
  std::erase_if(m_Loaded, [](const VTextureObjectPtr& t) { return t->GetRefCount() <= 1; });
}

VTextureObject* VisTextureManager_cl::GetPlainWhiteTexture() {
  if (!m_spPlainWhite) {
    m_spPlainWhite = new VTextureObject("plainwhite.dds", 1, 1, 2);
    m_spPlainWhite->Fill(0xFFFFFFFFu);
  }
  return m_spPlainWhite;
}

VTextureObject* VisTextureManager_cl::GetPlainBlackTexture() {
  if (!m_spPlainBlack) {
    m_spPlainBlack = new VTextureObject("plainblack.dds", 1, 1, 2);
    m_spPlainBlack->Fill(0xFF000000u);
  }
  return m_spPlainBlack;
}

bool VisTextureManager_cl::CopyTextureToTexture(VTextureObject* src, VTextureObject* dst) {
  if (!src || !dst) return false;
  const int w = std::min(src->GetTextureWidth(), dst->GetTextureWidth());
  const int h = std::min(src->GetTextureHeight(), dst->GetTextureHeight());
  // A side without pixels leaves nothing to copy, yet the call still succeeds.
  if (src->GetPixels().empty() || dst->GetPixels().empty()) return true;
  // Copies from (0,0) without scaling: a 4x2 source into a 2x8 target writes 2x2 pixels, and the
  // rest of the target stays as it was.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst->SetPixel(x, y, src->GetPixel(x, y));
  return true;
}

VTextureObject* VisTextureManager_cl::Load2DTexture(const char* name, int flags) {
  if (!name) return nullptr;
  std::string file = name;
  const size_t slash = file.find_last_of("\\/");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  if (strcasecmp(file.c_str(), "plainwhite.dds") == 0) return GetPlainWhiteTexture();
  // Kept by the name with "/" as separator, so "A\\b.dds" and "a/B.dds" are one texture.
  std::string key = name;
  std::replace(key.begin(), key.end(), '\\', '/');
  // A hit returns the listed texture without looking at the file again, and it keeps the flags of
  // its first load; the flags passed now are ignored.
  for (const VTextureObjectPtr& t : m_Loaded) {
    std::string other = t->GetFilename();
    std::replace(other.begin(), other.end(), '\\', '/');
    if (strcasecmp(other.c_str(), key.c_str()) == 0) return t;
  }
  if (!VFileAccessManager::GetInstance().Exists(name)) return nullptr;
  VTextureObject* texture = new VTextureObject(name, 1, 1, 2);
  texture->Fill(0xFFFFFFFFu);
  texture->AddResourceFlag(flags);
  m_Loaded.push_back(texture);
  return texture;
}

VTextureObject* VisTextureManager_cl::CreateEmpty2DTextureObject(const char* name, int width, int height, int format, int flags) {
  if (width <= 0 || height <= 0) return nullptr;
  VTextureObject* texture = new VTextureObject(name ? name : "", width, height, format);
  texture->AddResourceFlag(flags);
  m_Objects.push_back(texture);
  return texture;
}

VTextureObject* VisTextureManager_cl::CreateTextureObject(const char* name) {
  VTextureObject* texture = new VTextureObject(name ? name : "", 0, 0, 2);
  // Names are not compared here, so two calls with the same name give two separate textures.
  m_Objects.push_back(texture);
  return texture;
}
