// The engine's small math helpers.
#pragma once

#include "Base/hkvMath.h"

// A row vector times a matrix: the vector turned by the matrix's transpose.
inline hkvVec3 operator*(const hkvVec3& v, const hkvMat3& m) {
  return {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0), v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
          v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2)};
}

class VisMath_cl {
 public:
  // The rotation matrix of Euler angles in degrees given as (yaw, pitch, roll), the
  // way objects take their orientation (VisObject3D_cl::SetOrientation).
  static hkvMat3 GetRotationMatrix(const hkvVec3& yawPitchRoll) {
    hkvMat3 m;
    m.setFromEulerAngles(yawPitchRoll.z, yawPitchRoll.y, yawPitchRoll.x);
    return m;
  }
  static hkvMat3 GetRotationMatrix(float yaw, float pitch, float roll) { return GetRotationMatrix(hkvVec3(yaw, pitch, roll)); }
};
