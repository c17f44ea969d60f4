// One record of the attack-scope visualiser: a box, cylinder, ring sector or
// sphere of a character, with its colour and the engine object that renders its
// lines. The host builds records too and passes them in, so the field order is fixed.
#pragma once

#include <cstdint>

#include "Base/hkvMath.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"

class CMover;

enum eScopeShape { SCOPE_SHAPE_NONE = 0, SCOPE_SHAPE_BOX = 1, SCOPE_SHAPE_CYLINDER = 2, SCOPE_SHAPE_SECTOR = 3, SCOPE_SHAPE_SPHERE = 4 };

struct V_EXPORT VScopeInfo_t {
  int32_t m_iShape = SCOPE_SHAPE_NONE;
  int32_t m_iReserved[12] = {};
  // Box: world centre. Sector: offset of its centre from the owner. Sphere and spindle: centre.
  hkvVec3 m_vCenter;
  // Sector: the horizontal direction of its angle 0 (x, y).
  float m_fSideDir[2] = {0.0f, 0.0f};
  float m_fYaw = 0.0f;          // degrees: a box's turn about the vertical axis
  float m_fInnerRadius = 0.0f;  // sector: radius of the inner arcs
  float m_fRadius = 0.0f;       // cylinder, sphere; sector: radius of the outer arcs
  float m_fHalfAngle = 0.0f;    // degrees: half the sector's opening
  float m_fHeight = 0.0f;       // cylinder: height of the top ring; sector: first level
  float m_fSecondHeight = 0.0f; // sector: second level
  uint32_t m_dwColor = 0xFFFFFFFFu;  // 0xAARRGGBB
  hkvVec3 m_vBoxMax;  // relative to the centre
  hkvVec3 m_vBoxMin;
  int32_t m_iID = 0;  // hash of the record's key text
  CMover* m_pOwner = nullptr;  // null once the record lingers
  // Attack scopes: animation time from which the scope shows. Lingering records: timer time of their end.
  float m_fTime = 0.0f;
  uint8_t m_byReserved = 0;
  bool m_bNoLinger = false;
  VisMeshBufferObjectPtr m_spDisplayObject;
};
