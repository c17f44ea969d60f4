/*
 * Keeps one process-wide list of visibility zones in the order they were added; both searches walk
 * it from the front, so the earliest match wins. Zones from a scene file enter through the same
 * call as other zones and differ by a flag, which later lets them be taken out as a group. Portals
 * refer to zones directly, so removal first clears the portals' targets and only then drops the
 * zones.
 */
#include "Vision/Renderer/VisSceneVisibility_cl.h"

#include <cstring>
#include <vector>

VisSceneVisibility_cl& VisSceneVisibility_cl::GetInstance() {
  static VisSceneVisibility_cl s;
  return s;
}

VisVisibilityZone_cl* VisSceneVisibility_cl::AddVisibilityZone() {
  m_Zones.push_back(new VisVisibilityZone_cl());
  return m_Zones.back();
}

VisVisibilityZone_cl* VisSceneVisibility_cl::FindVisibilityZone(const hkvVec3& vPoint) const {
  if (!vPoint.isValid()) return nullptr;
  for (const VisVisibilityZonePtr& z : m_Zones)
    if (z->ContainsPoint(vPoint)) return z.GetPtr();
  return nullptr;
}

VisVisibilityZone_cl* VisSceneVisibility_cl::SearchVisibilityZone(const char* szKey) const {
  if (!szKey) return nullptr;
  for (const VisVisibilityZonePtr& z : m_Zones)
    if (strcmp(z->GetKey(), szKey) == 0) return z.GetPtr();
  return nullptr;
}

std::vector<VisVisibilityZone_cl*> VisSceneVisibility_cl::AddSceneZones(const std::vector<VisSceneZoneDesc_t>& descs) {
  std::vector<VisVisibilityZone_cl*> zones;
  zones.reserve(descs.size());
  // The zones are all made before the first portal is added, since a portal may lead to a zone
  // further down the list. With three descriptions, a target of 2 in the first one resolves to
  // zones[2], while 3 or -1 gives a null target.
  for (const VisSceneZoneDesc_t& z : descs) {
    VisVisibilityZone_cl* zone = AddVisibilityZone();
    zone->m_bFromScene = true;
    zone->SetKey(z.sKey.c_str());
    zone->SetBoundingBox(hkvAlignedBBox(z.vMin, z.vMax));
    zones.push_back(zone);
  }
  // Targets are indices the reader checked; any other is taken as none.
  for (size_t i = 0; i < descs.size(); ++i)
    for (const VisScenePortalDesc_t& p : descs[i].portals)
      zones[i]->AddPortal(p.iTarget >= 0 && (size_t)p.iTarget < zones.size() ? zones[(size_t)p.iTarget] : nullptr, p.bActive);
  return zones;
}

void VisSceneVisibility_cl::RemoveObject(const VisObject3DVisData_cl* p) {
  for (auto& z : m_Zones) z->Remove(p);
}

void VisSceneVisibility_cl::RemoveSceneZones() {
  // Every portal into a zone that goes loses its target, also in a zone that goes
  // (someone may still hold it).
  auto fromScene = [](const VisVisibilityZone_cl* z) { return z->m_bFromScene; };
  for (VisVisibilityZonePtr& z : m_Zones) z->ForgetTargetsIf(fromScene);
  std::erase_if(m_Zones, [](const VisVisibilityZonePtr& z) { return z->m_bFromScene; });
}

void VisSceneVisibility_cl::RemoveAllZones() {
  for (VisVisibilityZonePtr& z : m_Zones) z->ForgetTargetsIf([](const VisVisibilityZone_cl*) { return true; });
  m_Zones.clear();
}
