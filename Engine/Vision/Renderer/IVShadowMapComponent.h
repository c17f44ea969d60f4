// Shadow-map component of a light source: its mapping mode and shadow map size.
#pragma once

#include "Vision/IVObjectComponent.h"

class VISION_APIFUNC IVShadowMapComponent : public IVObjectComponent {
 public:
  void SetShadowMappingMode(int mode) { m_iMappingMode = mode; }
  int GetShadowMappingMode() const { return m_iMappingMode; }
  void SetShadowMapSize(int size) { m_iShadowMapSize = size; }
  int GetShadowMapSize() const { return m_iShadowMapSize; }
  V_DECLARE_DYNCREATE(IVShadowMapComponent)

 private:
  int m_iMappingMode = 0;
  int m_iShadowMapSize = 1024;
};
