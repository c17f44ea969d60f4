// Conversions between Euler angles and rotation matrices.
#pragma once

#include "Base/hkvMath.h"

// Euler angles in radians to a rotation matrix. The default mode is the engine's
// own convention (hkvMat3::setFromEulerAngles): R = Rz(third) * Ry(second) * Rx(first).
class hkvEulerUtil {
 public:
  enum Mode { DefaultMode = 0 };
  static void ConvertEulerToMat3_Rad(float first, float second, float third, hkvMat3& out, Mode mode = DefaultMode) {
    out.setFromEulerAngles(hkvMath::Rad2Deg(first), hkvMath::Rad2Deg(second), hkvMath::Rad2Deg(third));
  }
};
