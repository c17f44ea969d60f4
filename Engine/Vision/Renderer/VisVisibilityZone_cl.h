// A visibility zone of the scene: its static geometry instances, its entities and
// its other scene objects, each known by its visibility data (not owned); the
// space it covers (an axis-aligned box, for finding the zone of a point) and its
// portals into other zones.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Vision/Renderer/VisObject3DVisData_cl.h"
#include "Vision/Renderer/VisPortal_cl.h"

class VISION_APIFUNC VisVisibilityZone_cl : public VRefCounter {
 public:
  std::vector<VisObject3DVisData_cl*> m_StaticGeometry;
  std::vector<VisObject3DVisData_cl*> m_Entities;
  std::vector<VisObject3DVisData_cl*> m_Objects;

  void AddStaticGeometryInstance(VisObject3DVisData_cl* p) { if (p) m_StaticGeometry.push_back(p); }
  void AddEntity(VisObject3DVisData_cl* p) { if (p) m_Entities.push_back(p); }
  void AddObject(VisObject3DVisData_cl* p) { if (p) m_Objects.push_back(p); }
  void Remove(const VisObject3DVisData_cl* p) {
    for (auto* list : {&m_StaticGeometry, &m_Entities, &m_Objects}) std::erase(*list, p);
  }

  // The zone's name (scene files name zones to connect their portals).
  void SetKey(const char* szKey) { m_sKey = szKey; }
  const char* GetKey() const { return m_sKey.AsChar(); }
  // The space the zone covers; an invalid box covers nothing.
  void SetBoundingBox(const hkvAlignedBBox& box) { m_BoundingBox = box; }
  const hkvAlignedBBox& GetBoundingBox() const { return m_BoundingBox; }
  // Whether the point lies in the zone's box (faces included); never for NaN.
  bool ContainsPoint(const hkvVec3& p) const {
    return m_BoundingBox.isValid() && m_BoundingBox.contains(p);
  }

  // Portals, in the order they were added.
  VisPortal_cl* AddPortal(VisVisibilityZone_cl* pTarget, bool bActive) {
    m_Portals.push_back(std::make_unique<VisPortal_cl>(this, pTarget, bActive));
    return m_Portals.back().get();
  }
  int GetPortalCount() const { return (int)m_Portals.size(); }
  VisPortal_cl* GetPortal(int i) const { return i >= 0 && i < GetPortalCount() ? m_Portals[(size_t)i].get() : nullptr; }
  // Portals into zones that go lose their target.
  template <class Pred>
  void ForgetTargetsIf(Pred gone) {
    for (auto& p : m_Portals)
      if (p->GetTarget() && gone(p->GetTarget())) p->SetTarget(nullptr);
  }

  // Zones made by a scene file go when the scene unloads.
  bool m_bFromScene = false;

 private:
  VString m_sKey;
  hkvAlignedBBox m_BoundingBox;
  std::vector<std::unique_ptr<VisPortal_cl>> m_Portals;
};

typedef VSmartPtr<VisVisibilityZone_cl> VisVisibilityZonePtr;
