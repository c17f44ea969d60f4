// Visibility data of a scene object: position for the visibility test, near and
// far clip distances, the clip flag, the far-clip class (0..3) that distance
// tables are looked up by, and the distance preset by the designer (0 = none).
#pragma once

#include "Base/hkvMath.h"

class VISION_APIFUNC VisObject3DVisData_cl {
 public:
  enum ObjectKind_e { OBJECT_STATIC_MESH = 0, OBJECT_STATIC_OTHER = 1, OBJECT_ENTITY = 2, OBJECT_OTHER = 3 };

  VisObject3DVisData_cl() = default;
  VisObject3DVisData_cl(const void* owner, ObjectKind_e kind, int farClipClass = 0) : m_pOwner(owner), m_eKind(kind), m_iFarClipClass(farClipClass) {}

  const void* m_pOwner = nullptr;  // the object this data belongs to
  ObjectKind_e m_eKind = OBJECT_OTHER;
  bool m_bHasMesh = true;          // entities: whether a mesh is set
  int m_iFarClipClass = 0;         // the object's own class; static instances of the mesh kind use their mesh's class
  int m_iMeshFarClipClass = 0;
  float m_fPresetFarClipDistance = 0.0f;
  float m_fNearClipDistance = 0.0f;
  float m_fFarClipDistance = 0.0f;
  bool m_bClipFlag = false;
  hkvVec3 m_vPosition;
  // The visibility flag word (0x10: the object is a door of its zone; kept, not acted on).
  unsigned int m_iVisFlags = 0;
  void SetVisTestFlags(unsigned int flags) { m_iVisFlags = flags; }
  unsigned int GetVisTestFlags() const { return m_iVisFlags; }

  void SetFarClipDistance(float f) { m_fFarClipDistance = f; }
  float GetFarClipDistance() const { return m_fFarClipDistance; }
  void SetClipFlag(bool b) { m_bClipFlag = b; }
};
