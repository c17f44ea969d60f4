/*
 * Implements interpolation, direction and screen helpers, and timed interpolators built on them.
 * Each interpolator's ThinkFunction adds the frame's seconds, turns elapsed time into a 0..1
 * weight through GetNormalTime, and blends from start to target. Three results live in file-level
 * objects shared by all callers, so a returned reference must be used or copied before the next
 * call of the same helper.
 */
#include "Characters/MathHelper.h"

#include "Vision/Renderer/VisRenderContext_cl.h"

#include <cstring>

namespace {
hkvVec3 g_vBezirPoint(0, 0, 0);
hkvMat3 g_mRotationZ;
hkvVec3 g_vDirection(0, 0, 0);

float AxisAngle(float component) {
  // Angle between (c along the axis) and the positive axis: the normalised
  // component is its sign (0 stays 0).
  float n = component > 0 ? 1.0f : (component < 0 ? -1.0f : 0.0f);
  return std::acos(hkvMath::clamp(n, -1.0f, 1.0f)) * 57.295776f;
}
}  // namespace

int MathHelper::GetLowestPowerOf2(int n) {
  // Without this exit the shift below would run past 2^30 and overflow the signed int. For n = 5
  // the loop goes 1, 2, 4, 8 and returns 8.
  if (n > (1 << 30)) return 0;
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

float MathHelper::AsFloat(uint32_t bits) {
  float f;
  // Copying the bytes reinterprets the pattern without breaking the aliasing rules, as a pointer
  // cast would.
  memcpy(&f, &bits, sizeof f);
  return f;
}

// Eases in and out: t = 0, 0.25, 0.5 and 1 give about 0, 0.146, 0.5 and 1.
float MathHelper::CalcCosineInterpolationWeight(float t) { return (1.0f - std::cos(PI * t)) * 0.5f; }

float MathHelper::Cosine(const float& a, const float& b, float t) {
  float w = CalcCosineInterpolationWeight(t);
  return (1.0f - w) * a + w * b;
}

hkvVec3 MathHelper::Cosine(const hkvVec3& a, const hkvVec3& b, float t) {
  float w = CalcCosineInterpolationWeight(t);
  return a * (1.0f - w) + b * w;
}

hkvVec3 MathHelper::bezircurve(const hkvVec3& start, const hkvVec3& end, const hkvVec3& control, float t) {
  float u = 1.0f - t;
  // The three weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
  g_vBezirPoint = start * (u * u) + control * (2.0f * t * u) + end * (t * t);
  return g_vBezirPoint;
}

const hkvVec3& MathHelper::GetLastBezirPoint() { return g_vBezirPoint; }

hkvMat3& MathHelper::GetRotationZ(float angle) {
  g_mRotationZ.setIdentity();
  g_mRotationZ.setRotationMatrixZ(angle);
  return g_mRotationZ;
}

hkvVec3& MathHelper::GetNormalizeDirection(const hkvVec3& from, const hkvVec3& to) {
  g_vDirection = to - from;
  // A difference shorter than 1e-6 is returned as it is, so coinciding points give a near-zero
  // vector and not a division by almost zero.
  if (g_vDirection.getLength() >= 1e-6f) g_vDirection.normalize();
  return g_vDirection;
}

hkvVec3 MathHelper::GetEualerFromDir(const hkvVec3& dir) { return {AxisAngle(dir.x), AxisAngle(dir.y), AxisAngle(dir.z)}; }

hkvVec3 MathHelper::GetOrientationAlong(const hkvVec3& direction) {
  hkvMat3 m;
  m.setLookInDirectionMatrix(direction, hkvVec3(0.0f, 0.0f, 1.0f));
  float roll, pitch, yaw;
  m.getAsEulerAngles(roll, pitch, yaw);
  // The matrix hands the angles out as roll, pitch, yaw; the result carries them in the reverse
  // order.
  return hkvVec3(yaw, pitch, roll);
}

float MathHelper::BaseLerp::GetNormalTime() {
  // Written as a negated test so that a NaN target time also counts as finished.
  if (!(m_fTargetTime > 0.0f)) return 1.0f;
  return hkvMath::clamp(m_fElapsed / m_fTargetTime, 0.0f, 1.0f);
}

bool MathHelper::FloatLerp::ThinkFunction(float seconds) {
  m_fElapsed += seconds;
  float t = GetNormalTime();
  m_fResult = Cosine(m_fFrom, m_fTarget, t);
  return t >= 1.0f;
}

bool MathHelper::VectorLerp::ThinkFunction(float seconds) {
  m_fElapsed += seconds;
  float t = GetNormalTime();
  m_vResult = Cosine(m_vFrom, m_vTarget, t);
  return t >= 1.0f;
}

bool MathHelper::BezirLerp::ThinkFunction(float seconds) {
  m_fElapsed += seconds;
  float t = GetNormalTime();
  m_vResult = bezircurve(m_vStart, m_vTarget, m_vControl, t);
  return t >= 1.0f;
}

bool MathHelper::GetScreenCoords(const hkvVec3& point, float& x, float& y) {
  VisRenderContext_cl* context = VisRenderContext_cl::GetCurrentContext();
  if (!context) {
    x = y = 0.0f;
    return false;
  }
  return context->Project2D(point, x, y);
}
