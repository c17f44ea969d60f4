// The engine world's render settings: its current fog.
#pragma once

#include "Vision/Renderer/VFogParameters.h"

class VISION_APIFUNC VisWorld_cl {
 public:
  static VisWorld_cl& GetInstance();
  const VFogParameters& GetFogParameters() const { return m_Fog; }
  void SetFogParameters(const VFogParameters& fog) { m_Fog = fog; ++m_iFogChangeCount; }
  int GetFogChangeCount() const { return m_iFogChangeCount; }
  void Reset() { m_Fog = VFogParameters(); m_iFogChangeCount = 0; }
  // World units per metre relative to the engine's default (1). Values that are
  // not finite and positive are refused.
  static float GetGlobalUnitScaling() { return GetInstance().m_fGlobalUnitScaling; }
  static void SetGlobalUnitScaling(float f) {
    if (f > 0.0f && f < 3.4e38f) GetInstance().m_fGlobalUnitScaling = f;
  }

 private:
  VFogParameters m_Fog;
  int m_iFogChangeCount = 0;
  float m_fGlobalUnitScaling = 1.0f;
};
