// An entity that a character carries at one of its bones: placed every frame at
// the bone with an offset in the bone's space and a rotation of its own. The
// character owns the entity and disposes of it when the attachment goes.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/VisBaseEntity_cl.h"

struct tagMESH_ATTACHMENT {
  hkvVec3 m_vOffset;    // in the bone's space
  hkvVec3 m_vRotation;  // degrees: x yaw, y pitch, z roll
  VString m_sBoneName;
  VisBaseEntityWeakRef m_Entity;
};
