// The engine's texture manager: renderable textures by name.
#pragma once

#include <vector>

#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VISION_APIFUNC VisTextureManager_cl {
 public:
  static VisTextureManager_cl& GetInstance();
  // A new renderable texture; null when the size is not positive or beyond the video
  // device's largest texture size (VVideo::GetMaxTextureSize).
  VisRenderableTexture_cl* CreateRenderableTexture(const char* name, const VisRenderableTextureConfig_t& cfg);
  // A 2D texture by file name. "plainwhite.dds" (any letter case and folder) is the
  // built-in 1x1 opaque white texture. Any other name is a file of the file layer:
  // loaded once and kept by name (letter case and slashes do not matter); the
  // headless renderer does not decode it and gives it a 1x1 opaque white image.
  // Null when the file does not exist. The flags are kept on the texture.
  VTextureObject* Load2DTexture(const char* name, int flags = 0);
  // A new, empty texture object of that name, kept by the manager (an animated
  // texture is one, given its frames with SetAnimationInfo).
  VTextureObject* CreateTextureObject(const char* name);
  // A new 2D texture of that size (its image cleared), kept by the manager; null for a
  // size that is not positive. The format and flags are kept on the texture.
  VTextureObject* CreateEmpty2DTextureObject(const char* name, int width, int height, int format = 2, int flags = 0);
  // Loaded and created textures the manager keeps.
  int GetTextureObjectCount() const { return (int)(m_Loaded.size() + m_Objects.size()); }
  VTextureObject* GetPlainWhiteTexture();
  // The built-in 1x1 opaque black texture ("plainblack.dds"), made on first use.
  VTextureObject* GetPlainBlackTexture();
  // Copies the image of src into dst (over the size both have); false when either is null.
  bool CopyTextureToTexture(VTextureObject* src, VTextureObject* dst);
  // Textures created here that are still referenced elsewhere.
  int GetLiveTextureCount() const;
  void PurgeUnused();

 private:
  std::vector<VisRenderableTexturePtr> m_Textures;
  std::vector<VTextureObjectPtr> m_Loaded;   // loaded from files, by name
  std::vector<VTextureObjectPtr> m_Objects;  // created empty
  VTextureObjectPtr m_spPlainWhite;
  VTextureObjectPtr m_spPlainBlack;
};
