// Conversions between Euler angles and rotation matrices.
#pragma once

#include "Base/hkvMath.h"

// Euler angles in radians and rotation matrices. The default mode is the engine's
// own convention (hkvMat3::setFromEulerAngles): R = Rz(third) * Ry(second) * Rx(first),
// so the first angle is the roll about X, the second the pitch about Y and the third
// the yaw about Z.
class hkvEulerUtil {
 public:
  enum Mode { DefaultMode = 0 };
  static void ConvertEulerToMat3_Rad(float first, float second, float third, hkvMat3& out, Mode mode = DefaultMode) {
    out.setFromEulerAngles(hkvMath::Rad2Deg(first), hkvMath::Rad2Deg(second), hkvMath::Rad2Deg(third));
  }
  // The inverse: the three angles of a rotation matrix in the same order. At the
  // poles (pitch of +-90 degrees) the roll is 0 and the turn about Z goes into the yaw.
  static void ConvertMat3ToEuler_Rad(const hkvMat3& m, float& first, float& second, float& third, Mode mode = DefaultMode) {
    float roll, pitch, yaw;
    m.getAsEulerAngles(roll, pitch, yaw);
    first = hkvMath::Deg2Rad(roll);
    second = hkvMath::Deg2Rad(pitch);
    third = hkvMath::Deg2Rad(yaw);
  }
};
