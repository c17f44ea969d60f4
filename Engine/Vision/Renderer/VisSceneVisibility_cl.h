// The engine scene's visibility zones.
#pragma once

#include <vector>

#include "Vision/Renderer/VisVisibilityZone_cl.h"

class VISION_APIFUNC VisSceneVisibility_cl {
 public:
  static VisSceneVisibility_cl& GetInstance();
  int GetNumVisibilityZones() const { return (int)m_Zones.size(); }
  VisVisibilityZone_cl* GetVisibilityZone(int i) const { return (i >= 0 && (size_t)i < m_Zones.size()) ? m_Zones[(size_t)i].GetPtr() : nullptr; }
  VisVisibilityZone_cl* AddVisibilityZone();
  // The object leaves every zone.
  void RemoveObject(const VisObject3DVisData_cl* p);
  void RemoveAllZones() { m_Zones.clear(); }

 private:
  std::vector<VisVisibilityZonePtr> m_Zones;
};
