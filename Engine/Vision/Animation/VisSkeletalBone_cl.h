// One bone of a skeleton: name, parent and bind pose relative to the parent.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

struct VisSkeletalBone_cl {
  VString m_sBoneName;
  int m_iParentIndex = -1;
  hkvVec3 m_LocalTranslation;
  hkvQuat m_LocalRotation;
};
