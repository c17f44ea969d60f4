#include "Vision/VisCollisionToolkit_cl.h"

#include "Physics/VisPhysicsRaycastClosestResult_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/VisBaseEntity_cl.h"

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
