// The record of one named bone of a character (keyed by the bone name in lower
// case): for each of ten bone slots the entity that carries the bone and its
// index there. Slot 3 is the character's own skeleton, the others its equipment
// parts. The entities are held weakly.
#pragma once

#include "Base/VBase.h"
#include "Vision/VWeakRef.h"

class VisBaseEntity_cl;

struct V_EXPORT tagBONE_INFO {
  enum { SLOT_COUNT = 10, BODY_SLOT = 3 };
  VWeakRef<VisBaseEntity_cl> m_Entity[SLOT_COUNT];
  int m_iBoneIndex[SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  virtual ~tagBONE_INFO() = default;
};
