// The engine scene's visibility zones and the search for the zone of an object.
#pragma once

#include <vector>

#include "Vision/VisSceneFile_cl.h"

#include "Vision/Renderer/VisVisibilityZone_cl.h"

class VISION_APIFUNC VisSceneVisibility_cl {
 public:
  static VisSceneVisibility_cl& GetInstance();
  int GetNumVisibilityZones() const { return (int)m_Zones.size(); }
  VisVisibilityZone_cl* GetVisibilityZone(int i) const { return (i >= 0 && (size_t)i < m_Zones.size()) ? m_Zones[(size_t)i].GetPtr() : nullptr; }
  VisVisibilityZone_cl* AddVisibilityZone();
  // The first zone (in the order they were added) whose box holds the point; null
  // when none does or the point is not finite.
  VisVisibilityZone_cl* FindVisibilityZone(const hkvVec3& vPoint) const;
  // The zone of an object, from its visibility data's position.
  VisVisibilityZone_cl* FindVisibilityZone(const VisObject3DVisData_cl& visData) const { return FindVisibilityZone(visData.m_vPosition); }
  // The zone with the key (exact match), or null.
  VisVisibilityZone_cl* SearchVisibilityZone(const char* szKey) const;
  // The object leaves every zone.
  void RemoveObject(const VisObject3DVisData_cl* p);
  // Adds the zones of a scene file with their portals (marked as the scene's); returns
  // them in the file's order.
  std::vector<VisVisibilityZone_cl*> AddSceneZones(const std::vector<VisSceneZoneDesc_t>& zones);
  // Removes the zones a scene file made (the others' portals into them lose their target).
  void RemoveSceneZones();
  void RemoveAllZones();

 private:
  std::vector<VisVisibilityZonePtr> m_Zones;
};
