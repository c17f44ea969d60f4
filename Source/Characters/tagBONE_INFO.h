// A named bone of a character, as the character records it.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

struct V_EXPORT tagBONE_INFO {
  VString m_sBoneName;
  int m_iBoneIndex = -1;
  hkvVec3 m_vOffset;
  virtual ~tagBONE_INFO() = default;
};
