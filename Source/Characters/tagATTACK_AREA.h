// The volume of one attack, filled by whoever attacks (the host, projectiles,
// traps, chain lightning, attack scopes) and handed to CMover::IsAttackDecision,
// which writes back the body part it hit. The record passes in memory only: its
// fields keep their order and meaning with the platform's natural alignment.
#pragma once

#include <cstdint>

enum eATTACK_AREA_SHAPE : uint8_t {
  ATTACK_AREA_SECTOR = 0,  // a ring sector: inner and outer radius, half angle around the direction
  ATTACK_AREA_BOX = 1,     // a box of width (x) and depth (y) turned by the box yaw
  ATTACK_AREA_CIRCLE = 2,  // a circle of the outer radius
};

struct tagATTACK_AREA {
  uint8_t byShape = ATTACK_AREA_SECTOR;  // other values hit nothing
  float fCenterX = 0.0f, fCenterY = 0.0f, fCenterZ = 0.0f;
  float fDirX = 0.0f, fDirY = 0.0f;  // unit vector of the ground plane: the sector's axis
  float fBoxYaw = 0.0f;              // degrees
  float fInnerRadius = 0.0f;         // sector
  float fOuterRadius = 0.0f;         // sector, circle
  float fHalfAngle = 0.0f;           // sector, degrees
  float fTopZ = 0.0f;
  float fBottomZ = 0.0f;
  float fBoxWidth = 0.0f, fBoxDepth = 0.0f;
  uint8_t byHitPart = 0;  // written: the part of the hit sphere nearest to the centre, 0 when none
};
