/*
 * Builds the six planes of a perspective view from a camera pose and tests points against them.
 * Points exactly on a plane count as inside, and with no planes at all every point does.
 */
#include "Vision/Renderer/VisFrustum_cl.h"

namespace {
VisFrustumPlane_t MakePlane(const hkvVec3& outward, const hkvVec3& through) {
  VisFrustumPlane_t p;
  p.m_vNormal = outward.getNormalized();
  // Makes the distance zero at the given point: a near plane 1 ahead of the origin gets 1, so a
  // point 0.5 ahead yields 0.5, outside.
  p.m_fDist = -p.m_vNormal.dot(through);
  return p;
}
}  // namespace

void VisFrustum_cl::Set(const hkvVec3& pos, const hkvMat3& rotation, float fovX, float fovY, float nearClip, float farClip) {
  m_Planes.clear();
  const hkvVec3 dir = rotation.getColumn(0), left = rotation.getColumn(1), up = rotation.getColumn(2);
  m_Planes.push_back(MakePlane(-dir, pos + dir * nearClip));
  m_Planes.push_back(MakePlane(dir, pos + dir * farClip));
  const float hx = hkvMath::Deg2Rad(fovX * 0.5f), hy = hkvMath::Deg2Rad(fovY * 0.5f);
  const float cx = std::cos(hx), sx = std::sin(hx), cy = std::cos(hy), sy = std::sin(hy);
  // Side planes pass through the camera position.
  m_Planes.push_back(MakePlane(left * cx - dir * sx, pos));
  m_Planes.push_back(MakePlane(-left * cx - dir * sx, pos));
  m_Planes.push_back(MakePlane(up * cy - dir * sy, pos));
  m_Planes.push_back(MakePlane(-up * cy - dir * sy, pos));
}

bool VisFrustum_cl::Contains(const hkvVec3& p) const {
  for (const auto& plane : m_Planes)
    if (plane.GetDistance(p) > 0.0f) return false;
  return true;
}
