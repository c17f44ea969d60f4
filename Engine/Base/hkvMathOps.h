// Value operations of the engine's math types that scripts reach (the Lua bindings of
// hkvVec3, hkvMat3, hkvAlignedBBox and VColorRef): the ones the types do not carry
// themselves. Rows, columns and elements count from 0.
#pragma once

#include <cmath>

#include "Base/hkvMath.h"

namespace hkvMathOps {
// ---- hkvVec3 ----
inline bool isIdentical(const hkvVec3& a, const hkvVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// 1 / length; 0 for the zero vector.
inline float getLengthInverse(const hkvVec3& v) {
  const float l = v.getLength();
  return l > 0.0f ? 1.0f / l : 0.0f;
}
// Normalises; a zero or non-finite vector becomes (1, 0, 0). Returns the old length.
inline float normalizedEnsureUnitLength(hkvVec3& v) {
  const float l = v.getLength();
  if (l > 0.0f && std::isfinite(l)) v /= l;
  else v.set(1, 0, 0);
  return l;
}
// Scales to the length, keeping the direction; false (unchanged) for the zero vector.
inline bool setLength(hkvVec3& v, float len) {
  const float l = v.getLength();
  if (!(l > 0.0f)) return false;
  v *= len / l;
  return true;
}
inline void setMin(hkvVec3& v, const hkvVec3& o) { v.set(hkvMath::Min(v.x, o.x), hkvMath::Min(v.y, o.y), hkvMath::Min(v.z, o.z)); }
inline void setMax(hkvVec3& v, const hkvVec3& o) { v.set(hkvMath::Max(v.x, o.x), hkvMath::Max(v.y, o.y), hkvMath::Max(v.z, o.z)); }
inline void clampTo(hkvVec3& v, const hkvVec3& mn, const hkvVec3& mx) {
  v.set(hkvMath::clamp(v.x, mn.x, mx.x), hkvMath::clamp(v.y, mn.y, mx.y), hkvMath::clamp(v.z, mn.z, mx.z));
}
inline void setAbs(hkvVec3& v) { v.set(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// A unit vector at right angles to v (zero for the zero vector).
inline hkvVec3 getOrthogonalVector(const hkvVec3& v) {
  const hkvVec3 axis = std::fabs(v.x) < 0.9f * v.getLength() ? hkvVec3(1, 0, 0) : hkvVec3(0, 1, 0);
  return v.cross(axis).getNormalized();
}
// Mirrors at the plane of a unit normal.
inline hkvVec3 getReflected(const hkvVec3& v, const hkvVec3& n) { return v - n * (2.0f * v.dot(n)); }
// Removes the part along a unit normal.
inline void makeOrthogonalTo(hkvVec3& v, const hkvVec3& n) { v -= n * v.dot(n); }
inline hkvVec3 compMul(const hkvVec3& a, const hkvVec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline hkvVec3 compDiv(const hkvVec3& a, const hkvVec3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// ---- hkvMat3 ----
inline bool isIdentical(const hkvMat3& a, const hkvMat3& b) {
  for (int i = 0; i < 9; ++i)
    if (a.m_ElementsCM[i] != b.m_ElementsCM[i]) return false;
  return true;
}
inline bool isZero(const hkvMat3& m, float eps) {
  for (float f : m.m_ElementsCM)
    if (!(std::fabs(f) <= eps)) return false;
  return true;
}
inline void setRow(hkvMat3& m, int r, const hkvVec3& v) { m(r, 0) = v.x; m(r, 1) = v.y; m(r, 2) = v.z; }
// The lengths of the three axes (columns).
inline hkvVec3 getScalingFactors(const hkvMat3& m) {
  return {m.getColumn(0).getLength(), m.getColumn(1).getLength(), m.getColumn(2).getLength()};
}
// Gives each axis the length (an axis of length 0 stays 0).
inline void setScalingFactors(hkvMat3& m, const hkvVec3& s) {
  for (int c = 0; c < 3; ++c) m.setColumn(c, m.getColumn(c).getNormalized() * s[c]);
}
inline void setScalingMatrix(hkvMat3& m, const hkvVec3& s) {
  m.setZero();
  m(0, 0) = s.x;
  m(1, 1) = s.y;
  m(2, 2) = s.z;
}
inline float getDeterminant(const hkvMat3& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}
// Inverts in place; false (unchanged) for a singular or non-finite matrix.
VBASE_IMPEXP bool invert(hkvMat3& m);
// The nine elements row by row.
inline void set(hkvMat3& m, const float* rowByRow) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = rowByRow[r * 3 + c];
}
inline hkvMat3 add(const hkvMat3& a, const hkvMat3& b, float sign) {
  hkvMat3 r;
  for (int i = 0; i < 9; ++i) r.m_ElementsCM[i] = a.m_ElementsCM[i] + sign * b.m_ElementsCM[i];
  return r;
}
inline hkvMat3 scale(const hkvMat3& a, float f) {
  hkvMat3 r;
  for (int i = 0; i < 9; ++i) r.m_ElementsCM[i] = a.m_ElementsCM[i] * f;
  return r;
}

// ---- hkvAlignedBBox ----
inline void sortCorners(hkvAlignedBBox& b) {
  const hkvVec3 a = b.m_vMin, c = b.m_vMax;
  b.m_vMin.set(hkvMath::Min(a.x, c.x), hkvMath::Min(a.y, c.y), hkvMath::Min(a.z, c.z));
  b.m_vMax.set(hkvMath::Max(a.x, c.x), hkvMath::Max(a.y, c.y), hkvMath::Max(a.z, c.z));
}
inline void setCenterAndSize(hkvAlignedBBox& b, const hkvVec3& center, const hkvVec3& size) {
  const hkvVec3 half = size * 0.5f;
  b.m_vMin = center - half;
  b.m_vMax = center + half;
}
// Takes in another box (an invalid one changes nothing).
inline void expandToInclude(hkvAlignedBBox& b, const hkvAlignedBBox& o) {
  if (!o.isValid()) return;
  b.expandToInclude(o.m_vMin);
  b.expandToInclude(o.m_vMax);
}
inline void scaleFromCenter(hkvAlignedBBox& b, float s) {
  setCenterAndSize(b, b.getCenter(), b.getExtents() * s);
  sortCorners(b);
}
inline void scaleFromOrigin(hkvAlignedBBox& b, float s) {
  b.m_vMin *= s;
  b.m_vMax *= s;
  sortCorners(b);
}
// Grows the shorter sides to the longest, about the centre.
inline void expandToCube(hkvAlignedBBox& b) {
  const hkvVec3 e = b.getExtents();
  const float l = hkvMath::Max(e.x, hkvMath::Max(e.y, e.z));
  setCenterAndSize(b, b.getCenter(), hkvVec3(l, l, l));
}
inline bool contains(const hkvAlignedBBox& b, const hkvAlignedBBox& o) { return b.contains(o.m_vMin) && b.contains(o.m_vMax); }
inline hkvVec3 getClampedPosition(const hkvAlignedBBox& b, const hkvVec3& p) {
  hkvVec3 r = p;
  clampTo(r, b.m_vMin, b.m_vMax);
  return r;
}
inline float getDistanceToSquared(const hkvAlignedBBox& b, const hkvVec3& p) { return (p - getClampedPosition(b, p)).getLengthSquared(); }
// Corner i takes the maximum on x for bit 0, on y for bit 1, on z for bit 2.
inline void getCorners(const hkvAlignedBBox& b, hkvVec3* out) {
  for (int i = 0; i < 8; ++i)
    out[i].set(i & 1 ? b.m_vMax.x : b.m_vMin.x, i & 2 ? b.m_vMax.y : b.m_vMin.y, i & 4 ? b.m_vMax.z : b.m_vMin.z);
}

// ---- VColorRef (channel sums and products saturate) ----
inline uint8_t Sat(int v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline uint8_t SatF(float v) { return (uint8_t)(v >= 255.0f ? 255 : (v > 0.0f ? (int)v : 0)); }
inline VColorRef add(const VColorRef& a, const VColorRef& b) { return {Sat(a.r + b.r), Sat(a.g + b.g), Sat(a.b + b.b), Sat(a.a + b.a)}; }
inline VColorRef sub(const VColorRef& a, const VColorRef& b) { return {Sat(a.r - b.r), Sat(a.g - b.g), Sat(a.b - b.b), Sat(a.a - b.a)}; }
// Modulation: each channel times the other's over 255.
inline VColorRef modulate(const VColorRef& a, const VColorRef& b) {
  return {(uint8_t)(a.r * b.r / 255), (uint8_t)(a.g * b.g / 255), (uint8_t)(a.b * b.b / 255), (uint8_t)(a.a * b.a / 255)};
}
inline VColorRef scale(const VColorRef& c, float f) { return {SatF(c.r * f), SatF(c.g * f), SatF(c.b * f), SatF(c.a * f)}; }
// The mean of red, green and blue, 0 to 255.
inline float getIntensity(const VColorRef& c) { return (c.r + c.g + c.b) / 3.0f; }
// from + (to - from) * t, t clamped to 0..1 (non-finite: 0), rounded.
inline VColorRef lerp(const VColorRef& from, const VColorRef& to, float t) {
  t = std::isfinite(t) ? hkvMath::clamp(t, 0.0f, 1.0f) : 0.0f;
  return {SatF(from.r + (to.r - from.r) * t + 0.5f), SatF(from.g + (to.g - from.g) * t + 0.5f),
          SatF(from.b + (to.b - from.b) * t + 0.5f), SatF(from.a + (to.a - from.a) * t + 0.5f)};
}
}  // namespace hkvMathOps

namespace hkvMathOps {
inline hkvMat3 divide(const hkvMat3& a, float f) {
  hkvMat3 r;
  for (int i = 0; i < 9; ++i) r.m_ElementsCM[i] = a.m_ElementsCM[i] / f;
  return r;
}
}  // namespace hkvMathOps
