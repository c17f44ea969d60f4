// What the host installs a trap with (FlareHole_cl::Install). Shared with the host
// in memory: the fields keep their order and meaning.
#pragma once

#include "Base/hkvMath.h"

class VisTypedEngineObject_cl;

struct VTrapObjectTemplate_t {
  float fLifeTime = 0.0f;            // seconds
  float fInfluenceRadius = 0.0f;
  float fDelay = 0.0f;               // arming delay, seconds
  float fInfluenceInterval = 0.0f;   // seconds
  hkvVec3 vPosition;                 // install position
  VisTypedEngineObject_cl* pOwner = nullptr;
};
