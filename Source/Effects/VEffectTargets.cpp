/*
 * Builds a character's axis-aligned box in the world and measures squared distances to such boxes,
 * which callers can compare with a squared radius without taking a root.
 */
#include "Effects/VEffectTargets.h"

#include "Characters/CMover.h"
#include "Vision/Animation/VDynamicMesh.h"

hkvAlignedBBox VEffectTargets::WorldBoxOf(CMover* m) {
  const hkvVec3& p = m->GetPosition();
  if (const VDynamicMesh* mesh = m->GetMesh(); mesh && mesh->GetBoundingBox().isValid()) {
    const hkvAlignedBBox& b = mesh->GetBoundingBox();
    const hkvVec3& s = m->GetScaling();
    hkvAlignedBBox world;
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i pick max or min per axis: i = 5 takes max x, min y, max z.
      // Rotation can push any corner outermost, so all eight are needed.
      const hkvVec3 corner((i & 1) ? b.m_vMax.x : b.m_vMin.x, (i & 2) ? b.m_vMax.y : b.m_vMin.y, (i & 4) ? b.m_vMax.z : b.m_vMin.z);
      world.expandToInclude(p + m->GetRotationMatrix() * hkvVec3(corner.x * s.x, corner.y * s.y, corner.z * s.z));
    }
    return world;
  }
  const float r = m->GetHavokCapsuleRadius(), h = m->GetHavokCapsuleHeight();
  if (r > 0.0f && h > 0.0f) return hkvAlignedBBox(p - hkvVec3(r, r, 0.0f), p + hkvVec3(r, r, h));
  return hkvAlignedBBox(p, p);
}

float VEffectTargets::DistanceSqToBox(const hkvVec3& c, const hkvAlignedBBox& b) {
  float d = 0.0f;
  const float cv[3] = {c.x, c.y, c.z}, mn[3] = {b.m_vMin.x, b.m_vMin.y, b.m_vMin.z}, mx[3] = {b.m_vMax.x, b.m_vMax.y, b.m_vMax.z};
  for (int i = 0; i < 3; ++i) {
    // For a range of 2 to 5, a point at 1 gives 1, at 3 gives 0, at 7 gives 2.
    const float e = cv[i] < mn[i] ? mn[i] - cv[i] : (cv[i] > mx[i] ? cv[i] - mx[i] : 0.0f);
    d += e * e;
  }
  return d;
}

bool VEffectTargets::IsZeroBox(const hkvAlignedBBox& box, float tolerance) {
  return box.m_vMin.isZero(tolerance) && box.m_vMax.isZero(tolerance);
}
