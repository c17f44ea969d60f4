#include "Vision/Renderer/VisSceneVisibility_cl.h"

VisSceneVisibility_cl& VisSceneVisibility_cl::GetInstance() {
  static VisSceneVisibility_cl s;
  return s;
}

VisVisibilityZone_cl* VisSceneVisibility_cl::AddVisibilityZone() {
  m_Zones.push_back(new VisVisibilityZone_cl());
  return m_Zones.back();
}

void VisSceneVisibility_cl::RemoveObject(const VisObject3DVisData_cl* p) {
  for (auto& z : m_Zones) z->Remove(p);
}
