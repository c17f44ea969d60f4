// Small math helpers and the time-driven interpolators used by game
// particles and the host.
#pragma once

#include "Base/hkvMath.h"

class V_EXPORT MathHelper {
 public:
  static constexpr float PI = 3.1415927f;

  float ToRadian(float degrees) { return degrees * 0.017453292f; }
  float ToDegree(float radians) { return radians * 57.295776f; }
  // Smallest power of two not less than n (1 for n <= 1). For n above 2^30 no
  // power of two of the signed 32-bit range is large enough: returns 0.
  int GetLowestPowerOf2(int n);
  // n & (n - 1) is 0 (true for 0 and for the smallest int as well), worked out
  // on the 32-bit pattern.
  bool IsPowerOf2(int n) { return ((uint32_t)n & ((uint32_t)n - 1u)) == 0; }
  static float AsFloat(uint32_t bits);

  static float Linear(const float& a, const float& b, float t) { return (1.0f - t) * a + t * b; }
  static hkvVec3 Linear(const hkvVec3& a, const hkvVec3& b, float t) { return a * (1.0f - t) + b * t; }
  static float CalcCosineInterpolationWeight(float t);
  static float Cosine(const float& a, const float& b, float t);
  static hkvVec3 Cosine(const hkvVec3& a, const hkvVec3& b, float t);
  // Quadratic Bezier point; also kept in one shared vector that every call overwrites.
  static hkvVec3 bezircurve(const hkvVec3& start, const hkvVec3& end, const hkvVec3& control, float t);
  static const hkvVec3& GetLastBezirPoint();

  // Shared results: every call overwrites the one object it returns.
  hkvMat3& GetRotationZ(float angle);
  hkvVec3& GetNormalizeDirection(const hkvVec3& from, const hkvVec3& to);
  // The current render context's screen position of a point (pixels); false,
  // with 0 and 0, without a current context or when the point is not in view
  // in front of its camera.
  bool GetScreenCoords(const hkvVec3& point, float& x, float& y);
  // Angles in degrees between each coordinate axis and the direction's
  // component along it: 0 for a positive, 180 for a negative and 90 for a zero coordinate.
  static hkvVec3 GetEualerFromDir(const hkvVec3& dir);
  // The orientation (yaw, pitch, roll in degrees, as VisObject3D_cl takes it) of an
  // object looking along the direction with (0, 0, 1) up.
  static hkvVec3 GetOrientationAlong(const hkvVec3& direction);

  class V_EXPORT BaseLerp {
   public:
    virtual ~BaseLerp() = default;
    virtual bool ThinkFunction(float seconds) { m_fElapsed += seconds; return false; }
    // elapsed / target time, clamped to 0..1; 1 when the target time is 0 or
    // less (the interpolation is over at once).
    virtual float GetNormalTime();
    void SetTargetTime(float t) { m_fTargetTime = t; }
    float GetTargetTime() const { return m_fTargetTime; }
    float GetElapsedTime() const { return m_fElapsed; }

   protected:
    explicit BaseLerp(float targetTime) : m_fElapsed(0.0f), m_fTargetTime(targetTime) {}
    float m_fElapsed;
    float m_fTargetTime;
  };

  class V_EXPORT FloatLerp : public BaseLerp {
   public:
    FloatLerp() : BaseLerp(0.0f), m_fFrom(0), m_fTarget(0), m_fResult(0) {}
    FloatLerp(float from, float time) : BaseLerp(time), m_fFrom(from), m_fTarget(0), m_fResult(0) {}
    bool ThinkFunction(float seconds) override;
    void Reset(float from, float time) { m_fFrom = from; m_fTarget = 0; m_fResult = 0; m_fTargetTime = time; }
    void SetTarget(const float& target) { m_fTarget = target; }
    float Result() const { return m_fResult; }

   protected:
    float m_fFrom, m_fTarget, m_fResult;
  };

  class V_EXPORT VectorLerp : public BaseLerp {
   public:
    VectorLerp(const hkvVec3& from, float time) : BaseLerp(time), m_vFrom(from) {}
    bool ThinkFunction(float seconds) override;
    void SetTarget(const hkvVec3& target) { m_vTarget = target; }
    const hkvVec3& Result() const { return m_vResult; }

   protected:
    hkvVec3 m_vFrom, m_vTarget, m_vResult;
  };

  class V_EXPORT BezirLerp : public BaseLerp {
   public:
    BezirLerp(const hkvVec3& start, const hkvVec3& control, float time) : BaseLerp(time), m_vStart(start), m_vControl(control) {}
    bool ThinkFunction(float seconds) override;
    void SetTarget(const hkvVec3& target) { m_vTarget = target; }
    const hkvVec3& Result() const { return m_vResult; }

   protected:
    hkvVec3 m_vStart, m_vControl, m_vTarget, m_vResult;
  };
};
