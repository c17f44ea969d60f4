// The engine's collision toolkit: trace lines through the scene (its geometry,
// the entities' rigid bodies and character controllers), whatever their
// collision filter words.
#pragma once

#include "Base/hkvMath.h"

class VisBaseEntity_cl;
class VisEntityCollection_cl;
class IVObjectComponent;

// The first thing a trace line met.
struct VISION_APIFUNC VisTraceLineInfo_t {
  bool detected = false;
  float distance = 0.0f;     // from the line's start
  hkvVec3 touchPoint;
  hkvVec3 touchNormal;
  int hitType = 0;           // VisPhysicsHitType_e
  VisBaseEntity_cl* colliderEntity = nullptr;  // null for scene geometry
  IVObjectComponent* colliderComponent = nullptr;
};

class VISION_APIFUNC VisCollisionToolkit_cl {
 public:
  enum { VIS_TRACE_ALL = 0xFFFFFFFFu };
  // Traces the line from start to end, leaving out what belongs to up to two
  // entities. True when something blocks it; then info (when given) tells the
  // nearest hit. A collision mask of 0 traces nothing; any other mask traces
  // everything. Non-finite points trace nothing.
  bool TraceLine(const hkvVec3& start, const hkvVec3& end, unsigned int collisionMask, const VisBaseEntity_cl* ignore1,
                 const VisBaseEntity_cl* ignore2, VisTraceLineInfo_t* info) const;
  // Traces the line from start to end against the trace boxes of the entities of a
  // collection (VisBaseEntity_cl::GetTraceBBox; entities with trace accuracy 0, without a
  // box or gone are left out). True when one is met; then info (when given) tells the
  // nearest: its entity, distance and touch point. Non-finite points meet nothing. The
  // trace flags choose what the real engine's trace tests in detail; the headless engine
  // always meets the boxes.
  bool TraceLineEntities(const hkvVec3& start, const hkvVec3& end, const VisEntityCollection_cl& entities,
                         VisTraceLineInfo_t* info, int traceFlags = 0) const;
};
