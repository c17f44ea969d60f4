// A visibility zone of the scene: its static geometry instances, its entities and
// its other scene objects, each known by its visibility data (not owned).
#pragma once

#include <algorithm>
#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Renderer/VisObject3DVisData_cl.h"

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
};

typedef VSmartPtr<VisVisibilityZone_cl> VisVisibilityZonePtr;
