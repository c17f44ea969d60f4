// A ray cast that keeps the nearest hit.
#pragma once

#include "Physics/VisPhysicsRaycastBase_cl.h"

// Holds on to the first hit it is handed and ends the cast by returning false, relying on CastRay
// to deliver hits sorted by distance.
class VISION_APIFUNC VisPhysicsRaycastClosestResult_cl : public VisPhysicsRaycastBase_cl {
 public:
  void Reset() override {
    VisPhysicsRaycastBase_cl::Reset();
    bHit = false;
    closestHit.Reset();
  }
  bool onHit(VisPhysicsHit_t& hit) override {
    bHit = true;
    closestHit = hit;
    return false;
  }
  bool allHits() override { return false; }

  bool bHit = false;
  VisPhysicsHit_t closestHit;
};
