/*
 * Hands out renderable textures from one shared list and reuses those whose only reference is the
 * pool's own. A caller must take its own reference to the result: until it does, the count stays 1
 * and the next matching request gets the same texture.
 */
#include "EnginePlugin/ScratchTexturePool_cl.h"

#include <algorithm>

ScratchTexturePool_cl& ScratchTexturePool_cl::GlobalManager() {
  static ScratchTexturePool_cl s;
  return s;
}

VisRenderableTexture_cl* ScratchTexturePool_cl::GetScratchTexture(int width, int height, int format, int, int, bool, int, int, const void*) {
  if (width <= 0 || height <= 0) return nullptr;
  for (auto& t : m_Pool)
    if (t->GetRefCount() == 1 && t->GetTextureWidth() == width && t->GetTextureHeight() == height && t->GetTextureFormat() == format) {
      t->SetFilename("<ScratchTexture>");
      // A reused texture is zeroed so that its previous user's pixels don't show through.
      t->Fill(0);
      return t;
    }
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = width;
  cfg.m_iHeight = height;
  cfg.m_iFormat = format;
  m_Pool.push_back(new VisRenderableTexture_cl("<ScratchTexture>", cfg));
  return m_Pool.back();
}

int ScratchTexturePool_cl::GetUsedCount() const {
  int n = 0;
  for (const auto& t : m_Pool) n += t->GetRefCount() > 1 ? 1 : 0;
  return n;
}

void ScratchTexturePool_cl::PurgeUnusedTextures() {
  std::erase_if(m_Pool, [](const VisRenderableTexturePtr& t) { return t->GetRefCount() <= 1; });
}
