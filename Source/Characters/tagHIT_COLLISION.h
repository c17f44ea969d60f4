// One hit sphere of a character: a sphere at a bone that attack areas test
// besides the character's hit cylinder, and the body part it reports. The
// record passes in memory only: its fields keep their order and meaning with
// the platform's natural alignment.
#pragma once

#include <cstdint>

#include "Base/VString.h"
#include "Base/hkvMath.h"

struct tagHIT_COLLISION {
  VString sBoneName;        // with the letter case the caller gave
  int32_t iBoneFound = -1;  // 0 when the bone was among the character's bones at registration, -1 otherwise
  float fRadius = 0.0f;
  uint8_t byPart = 0;       // the body part reported in the attack area
  hkvVec3 vOffset;          // used by the debug drawing only
};
