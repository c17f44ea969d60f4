// The explosion range of the trap: a ring sector around a point offset from the
// trap (turned by the install yaw), with a height band. Shared with the host in
// memory: the fields keep their order and meaning.
#pragma once

struct SRangeInfo {
  float fOffsetX = 0.0f;  // sector origin relative to the trap, turned by the install yaw
  float fOffsetY = 0.0f;
  float fOffsetZ = 0.0f;  // also added to the trap's height for the sector's bottom
  float fBoxWidth = 0.0f;  // kept in the attack area's box fields
  float fBoxDepth = 0.0f;
  float fOuterRadius = 0.0f;
  float fAngle = 0.0f;  // full sector angle, degrees
  float fHeight = 0.0f;  // above the bottom
  float fInnerRadius = 0.0f;
};
