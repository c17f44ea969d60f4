// The rotation of an object at a position that looks at a target, with the world's
// up axis (0, 0, 1) as up: the cinematic actor and the camera path tester turn by it.
#pragma once

#include "Base/hkvMath.h"

V_EXPORT void MakeLookAtRotation(const hkvVec3& position, const hkvVec3& target, hkvMat3& result);
