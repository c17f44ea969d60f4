// Shadow-map component of a light source: its mapping mode, shadow map size and the
// shadow map itself (a renderable texture "ShadowMap" of that size, made on first
// use; the headless renderer draws nothing into it).
#pragma once

#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VISION_APIFUNC IVShadowMapComponent : public IVObjectComponent {
 public:
  void SetShadowMappingMode(int mode) { m_iMappingMode = mode; }
  int GetShadowMappingMode() const { return m_iMappingMode; }
  void SetShadowMapSize(int size) { m_iShadowMapSize = size; }
  int GetShadowMapSize() const { return m_iShadowMapSize; }
  // Null for a size that is not positive.
  VTextureObject* GetShadowTexture();
  V_DECLARE_DYNCREATE(IVShadowMapComponent)

 private:
  int m_iMappingMode = 0;
  int m_iShadowMapSize = 1024;
  VisRenderableTexturePtr m_spShadowTexture;
};
