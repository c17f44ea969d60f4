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

 private:
  VFogParameters m_Fog;
  int m_iFogChangeCount = 0;
};
