// A texture that a render context can render into.
#pragma once

#include "Vision/Renderer/VTextureObject.h"
#include "Windows/VD3DX.h"

struct VisRenderableTextureConfig_t {
  int m_iType = 2;
  int m_iWidth = 0, m_iHeight = 0;
  int m_iFormat = 2;
  int m_iMultiSampling = 0;  // sample count, 0 none
  bool m_bResolve = false;
};

class VISION_APIFUNC VisRenderableTexture_cl : public VTextureObject {
 public:
  VisRenderableTexture_cl(const char* name, const VisRenderableTextureConfig_t& cfg)
      : VTextureObject(name, cfg.m_iWidth, cfg.m_iHeight, cfg.m_iFormat), m_Config(cfg), m_Surface(this) {}
  bool IsRenderable() const override { return true; }
  const VisRenderableTextureConfig_t& GetConfig() const { return m_Config; }
  // The surface a context renders into (its image is the texture's).
  IDirect3DSurface9* GetRenderTargetSurface() { return &m_Surface; }

 private:
  VisRenderableTextureConfig_t m_Config;
  IDirect3DSurface9 m_Surface;
};

typedef VSmartPtr<VisRenderableTexture_cl> VisRenderableTexturePtr;
