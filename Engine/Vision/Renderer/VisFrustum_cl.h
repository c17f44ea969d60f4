// A view frustum: planes whose normals point out of the visible volume, so a
// point is inside when normal . point + distance <= 0 for every plane.
#pragma once

#include <vector>

#include "Base/hkvMath.h"

struct VisFrustumPlane_t {
  hkvVec3 m_vNormal;
  float m_fDist = 0.0f;
  float GetDistance(const hkvVec3& p) const { return m_vNormal.dot(p) + m_fDist; }
};

class VISION_APIFUNC VisFrustum_cl {
 public:
  // Near, far, left, right, bottom, top planes of a perspective view looking along dir.
  void Set(const hkvVec3& pos, const hkvMat3& rotation, float fovX, float fovY, float nearClip, float farClip);
  int GetPlaneCount() const { return (int)m_Planes.size(); }
  const VisFrustumPlane_t& GetPlane(int i) const { return m_Planes[(size_t)i]; }
  void AddPlane(const VisFrustumPlane_t& p) { m_Planes.push_back(p); }
  void Clear() { m_Planes.clear(); }
  bool Contains(const hkvVec3& p) const;

 private:
  std::vector<VisFrustumPlane_t> m_Planes;
};
