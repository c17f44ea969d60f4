// A ray cast of the physics module: the ray, its collision filter and what the
// caller does with each hit (PerformRaycast hands the hits over through onHit).
#pragma once

#include <cstdint>

#include "Base/hkvMath.h"

class VisTypedEngineObject_cl;
class IVObjectComponent;

// What a ray hit.
enum VisPhysicsHitType_e {
  VIS_TRACETYPE_UNDEFINED = 0,
  VIS_TRACETYPE_TERRAIN = 1,         // ground of the scene
  VIS_TRACETYPE_ENTITYPOLY = 2,      // an entity by its rigid body
  VIS_TRACETYPE_ENTITYBOX = 3,       // an entity by its character controller
  VIS_TRACETYPE_STATICGEOMETRY = 4,  // static geometry of the scene
};

// One hit of a ray.
struct VISION_APIFUNC VisPhysicsHit_t {
  float fHitFraction = 0.0f;  // 0 at the ray's start, 1 at its end
  hkvVec3 vImpactPoint;
  hkvVec3 vImpactNormal;
  VisPhysicsHitType_e eHitType = VIS_TRACETYPE_UNDEFINED;
  // The entity hit (null for scene geometry) and the component that was hit
  // (its vHavokRigidBody or vHavokCharacterController; null for scene geometry).
  VisTypedEngineObject_cl* pHitObject = nullptr;
  IVObjectComponent* pHitComponent = nullptr;
  uint32_t iHitFilterInfo = 0;  // collision filter word of what was hit (layer in the low five bits)
  void Reset() { *this = VisPhysicsHit_t(); }
};

class VISION_APIFUNC VisPhysicsRaycastBase_cl {
 public:
  VisPhysicsRaycastBase_cl() = default;
  // Clears the result of a previous cast (the ray and its filter stay).
  virtual void Reset() {}
  virtual ~VisPhysicsRaycastBase_cl();
  // One hit, nearest first; returns whether the cast goes on to the next one.
  virtual bool onHit(VisPhysicsHit_t& hit) = 0;
  // Whether every hit along the ray is reported (true) or only the nearest one.
  virtual bool allHits() { return true; }
  // Whether the caller wants the hits' material information (this engine has none).
  virtual bool wantsMaterialInfo() { return false; }

  hkvVec3 vRayStart, vRayEnd;
  uint32_t iCollisionFilterInfo = 0;  // filter word of the ray (see vHavokPhysicsModule::CalcFilterInfo)
};
