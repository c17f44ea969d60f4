#include "Base/hkvMath.h"

void hkvMat3::setRotationMatrix(const hkvVec3& axisIn, float degrees) {
  // A unit axis (the Euler angles' axes) stays as it is; a zero angle has cosine 1 and
  // the angle (either zero) as sine. Both short cuts give the very bits of the long way.
  const bool unit = axisIn.x * axisIn.x + axisIn.y * axisIn.y + axisIn.z * axisIn.z == 1.0f;
  hkvVec3 a = unit ? axisIn : axisIn.getNormalized();
  float r = hkvMath::Deg2Rad(degrees);
  float c = 1.0f, s = r;
  if (r != 0.0f) {
    c = std::cos(r);
    s = std::sin(r);
  }
  float t = 1 - c;
  (*this)(0, 0) = t * a.x * a.x + c;       (*this)(0, 1) = t * a.x * a.y - s * a.z; (*this)(0, 2) = t * a.x * a.z + s * a.y;
  (*this)(1, 0) = t * a.x * a.y + s * a.z; (*this)(1, 1) = t * a.y * a.y + c;       (*this)(1, 2) = t * a.y * a.z - s * a.x;
  (*this)(2, 0) = t * a.x * a.z - s * a.y; (*this)(2, 1) = t * a.y * a.z + s * a.x; (*this)(2, 2) = t * a.z * a.z + c;
}

void hkvMat3::setFromEulerAngles(float roll, float pitch, float yaw) {
  // A turn about the vertical alone (roll and pitch zero, a finite yaw) is the yaw
  // matrix itself: the two zero-angle matrices are exact identities and multiplying
  // by them gives the yaw matrix back bit for bit (its entries are nonzero or +0).
  if (roll == 0.0f && pitch == 0.0f && std::isfinite(yaw)) {
    setRotationMatrixZ(yaw);
    return;
  }
  hkvMat3 rx, ry, rz;
  rx.setRotationMatrixX(roll);
  ry.setRotationMatrixY(pitch);
  rz.setRotationMatrixZ(yaw);
  *this = rz * ry * rx;
}

void hkvMat3::getAsEulerAngles(float& roll, float& pitch, float& yaw) const {
  // R = Rz(yaw) Ry(pitch) Rx(roll): R(2,0) = -sin(pitch).
  float s = hkvMath::clamp(-(*this)(2, 0), -1.0f, 1.0f);
  pitch = hkvMath::Rad2Deg(std::asin(s));
  if (std::fabs(s) < 0.99999f) {
    roll = hkvMath::Rad2Deg(std::atan2((*this)(2, 1), (*this)(2, 2)));
    yaw = hkvMath::Rad2Deg(std::atan2((*this)(1, 0), (*this)(0, 0)));
  } else {
    // Gimbal lock: put everything into yaw.
    roll = 0.0f;
    yaw = hkvMath::Rad2Deg(std::atan2(-(*this)(0, 1), (*this)(1, 1)));
  }
}

void hkvMat3::setLookInDirectionMatrix(const hkvVec3& dirIn, const hkvVec3& upIn) {
  hkvVec3 dir = dirIn.getNormalized();
  if (dir.isZero()) { setIdentity(); return; }
  hkvVec3 up = upIn.getNormalized();
  hkvVec3 side = up.cross(dir);
  if (side.getLengthSquared() < 1e-10f) {
    // Looking straight along the up axis: pick any perpendicular side.
    hkvVec3 alt = std::fabs(dir.x) < 0.9f ? hkvVec3(1, 0, 0) : hkvVec3(0, 1, 0);
    side = alt.cross(dir);
  }
  side.normalize();
  hkvVec3 realUp = dir.cross(side);
  setColumn(0, dir);
  setColumn(1, side);
  setColumn(2, realUp);
}

void hkvQuat::setFromAxisAndAngle(const hkvVec3& axisIn, float degrees) {
  hkvVec3 a = axisIn.getNormalized();
  float h = hkvMath::Deg2Rad(degrees) * 0.5f;
  float s = std::sin(h);
  x = a.x * s; y = a.y * s; z = a.z * s; w = std::cos(h);
}

void hkvQuat::setFromMat3(const hkvMat3& m) {
  float trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    w = 0.25f * s; x = (m(2, 1) - m(1, 2)) / s; y = (m(0, 2) - m(2, 0)) / s; z = (m(1, 0) - m(0, 1)) / s;
  } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    float s = std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2)) * 2;
    w = (m(2, 1) - m(1, 2)) / s; x = 0.25f * s; y = (m(0, 1) + m(1, 0)) / s; z = (m(0, 2) + m(2, 0)) / s;
  } else if (m(1, 1) > m(2, 2)) {
    float s = std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2)) * 2;
    w = (m(0, 2) - m(2, 0)) / s; x = (m(0, 1) + m(1, 0)) / s; y = 0.25f * s; z = (m(1, 2) + m(2, 1)) / s;
  } else {
    float s = std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1)) * 2;
    w = (m(1, 0) - m(0, 1)) / s; x = (m(0, 2) + m(2, 0)) / s; y = (m(1, 2) + m(2, 1)) / s; z = 0.25f * s;
  }
  normalize();
}

hkvMat3 hkvQuat::getAsMat3() const {
  hkvMat3 m;
  float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
  m(0, 0) = 1 - 2 * (yy + zz); m(0, 1) = 2 * (xy - wz);     m(0, 2) = 2 * (xz + wy);
  m(1, 0) = 2 * (xy + wz);     m(1, 1) = 1 - 2 * (xx + zz); m(1, 2) = 2 * (yz - wx);
  m(2, 0) = 2 * (xz - wy);     m(2, 1) = 2 * (yz + wx);     m(2, 2) = 1 - 2 * (xx + yy);
  return m;
}

void hkvQuat::setFromEulerAngles(float roll, float pitch, float yaw) {
  hkvMat3 m;
  m.setFromEulerAngles(roll, pitch, yaw);
  setFromMat3(m);
}

hkvVec3 hkvQuat::transform(const hkvVec3& v) const { return getAsMat3().transform(v); }

void hkvQuat::normalize() {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l <= 0.0f) { setIdentity(); return; }
  x /= l; y /= l; z /= l; w /= l;
}

void hkvQuat::setSlerp(const hkvQuat& a, const hkvQuat& bIn, float t) {
  hkvQuat b = bIn;
  float d = a.dot(b);
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  if (d > 0.9995f) {
    *this = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    normalize();
    return;
  }
  float th = std::acos(d), s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  *this = {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}
