// Shared pool of renderable scratch textures: a texture nobody else holds any
// more is handed out again for the same size and format.
#pragma once

#include <vector>

#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VISION_APIFUNC ScratchTexturePool_cl {
 public:
  static ScratchTexturePool_cl& GlobalManager();
  // Null when the size is not positive.
  VisRenderableTexture_cl* GetScratchTexture(int width, int height, int format, int a = 0, int b = 0, bool c = false, int d = 0, int e = 0,
                                             const void* f = nullptr);
  int GetPoolSize() const { return (int)m_Pool.size(); }
  int GetUsedCount() const;
  void PurgeUnusedTextures();

 private:
  std::vector<VisRenderableTexturePtr> m_Pool;
};
