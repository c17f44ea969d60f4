// One object a swept character capsule would touch (vHavokPhysicsModule::PerformSweep).
#pragma once

#include <cstdint>

#include "Physics/VisPhysicsRaycastBase_cl.h"

struct VISION_APIFUNC vHavokSweepResult {
  float m_fDistance = 0.0f;       // how far the capsule moves before it touches
  hkvVec3 m_vContactPoint;        // the capsule's position (its owner's) at the touch
  VisPhysicsHitType_e m_eHitType = VIS_TRACETYPE_UNDEFINED;
  VisTypedEngineObject_cl* m_pHitObject = nullptr;  // the entity touched, null for scene geometry
  IVObjectComponent* m_pHitComponent = nullptr;     // its rigid body or character controller
  uint32_t m_iHitFilterInfo = 0;
};
