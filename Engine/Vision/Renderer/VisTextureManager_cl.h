// The engine's texture manager: renderable textures by name.
#pragma once

#include <vector>

#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VISION_APIFUNC VisTextureManager_cl {
 public:
  static VisTextureManager_cl& GetInstance();
  // A new renderable texture; null when the size is not positive.
  VisRenderableTexture_cl* CreateRenderableTexture(const char* name, const VisRenderableTextureConfig_t& cfg);
  // A 2D texture by file name. Only the built-in textures are known so far:
  // "plainwhite.dds" (any letter case and slashes) is a 1x1 opaque white texture.
  // Null for any other name.
  VTextureObject* Load2DTexture(const char* name, int flags = 0);
  VTextureObject* GetPlainWhiteTexture();
  // Copies the image of src into dst (over the size both have); false when either is null.
  bool CopyTextureToTexture(VTextureObject* src, VTextureObject* dst);
  // Textures created here that are still referenced elsewhere.
  int GetLiveTextureCount() const;
  void PurgeUnused();

 private:
  std::vector<VisRenderableTexturePtr> m_Textures;
  VTextureObjectPtr m_spPlainWhite;
};
