/*
 * Answers line traces in two ways. TraceLine hands the segment to the physics module and copies
 * the closest hit into the caller's info, while TraceLineEntities tests the segment against
 * entities' trace boxes, each in its entity's own space. Both reset info before any early return,
 * so a miss leaves defaults and not an older hit. Both get the distance by multiplying a fraction
 * of the segment by its length.
 */
#include "Vision/VisCollisionToolkit_cl.h"

#include "Physics/VisPhysicsRaycastClosestResult_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisEntityCollection_cl.h"

#include <algorithm>

bool VisCollisionToolkit_cl::TraceLine(const hkvVec3& start, const hkvVec3& end, unsigned int collisionMask,
                                       const VisBaseEntity_cl* ignore1, const VisBaseEntity_cl* ignore2, VisTraceLineInfo_t* info) const {
  if (info) *info = VisTraceLineInfo_t();
  const vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  if (!physics || collisionMask == 0) return false;
  VisPhysicsRaycastClosestResult_cl result;
  physics->TraceAll(start, end, ignore1, ignore2, &result);
  if (!result.bHit) return false;
  if (info) {
    info->detected = true;
    info->distance = result.closestHit.fHitFraction * (end - start).getLength();
    info->touchPoint = result.closestHit.vImpactPoint;
    info->touchNormal = result.closestHit.vImpactNormal;
    info->hitType = result.closestHit.eHitType;
    info->colliderEntity = dynamic_cast<VisBaseEntity_cl*>(result.closestHit.pHitObject);
    info->colliderComponent = result.closestHit.pHitComponent;
  }
  return true;
}

namespace {
// The entry distance (0..1 of the segment) of a segment into a box, the slab test; false
// when the segment misses it.
bool SegmentEntersBox(const hkvVec3& a, const hkvVec3& b, const hkvAlignedBBox& box, float& t) {
  // The part of the segment still inside every slab so far. Along one axis, going from 0 to 10
  // through a box from 4 to 6 narrows it to 0.4..0.6, and t becomes 0.4. A start inside the box
  // gives 0.
  float t0 = 0.0f, t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float lo[3] = {box.m_vMin.x, box.m_vMin.y, box.m_vMin.z}, hi[3] = {box.m_vMax.x, box.m_vMax.y, box.m_vMax.z};
  for (int k = 0; k < 3; ++k) {
    const float d = to[k] - from[k];
    // Parallel to this slab: dividing by d is impossible, and the segment is either within the
    // slab all along or misses the box.
    if (d == 0.0f) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    float ta = (lo[k] - from[k]) / d, tb = (hi[k] - from[k]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (!(t0 <= t1)) return false;
  }
  t = t0;
  return true;
}
}  // namespace

bool VisCollisionToolkit_cl::TraceLineEntities(const hkvVec3& start, const hkvVec3& end, const VisEntityCollection_cl& entities,
                                               VisTraceLineInfo_t* info, int) const {
  if (info) *info = VisTraceLineInfo_t();
  if (!start.isValid() || !end.isValid()) return false;
  VisBaseEntity_cl* best = nullptr;
  // Above any entry fraction, so the first box met is taken; on a tie the earlier entry stays.
  float bestT = 2.0f;
  for (int i = 0; i < entities.GetNumEntries(); ++i) {
    VisBaseEntity_cl* e = entities.GetEntry(i);
    hkvAlignedBBox box;
    if (!e || e->IsDisposing() || e->GetTraceAccuracy() == 0 || !e->GetTraceBBox(box)) continue;
    // Into the entity's own space: moved back, turned back, scaled back.
    const hkvMat3 back = e->GetTransposedRotationMatrix();
    const hkvVec3& s = e->GetScaling();
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) continue;
    // This mapping keeps fractions along the segment, so t values found in different entities'
    // spaces can be compared and applied to the world segment below.
    auto local = [&](const hkvVec3& p) {
      const hkvVec3 q = back * (p - e->GetPosition());
      return hkvVec3(q.x / s.x, q.y / s.y, q.z / s.z);
    };
    float t = 0.0f;
    if (SegmentEntersBox(local(start), local(end), box, t) && t < bestT) {
      bestT = t;
      best = e;
    }
  }
  if (!best) return false;
  // The normal, hit type and component keep their defaults here.
  if (info) {
    info->detected = true;
    info->distance = bestT * (end - start).getLength();
    info->touchPoint = start + (end - start) * bestT;
    info->colliderEntity = best;
  }
  return true;
}
