/*
 * Checks MathHelper against values worked by hand: power-of-two rounding, angle and bit
 * conversions, interpolation, Bezier points, lerps over time and the projection of a world point
 * onto the screen. Some results live in storage that a later call overwrites, so the order of
 * calls and checks matters where a reference is kept. The lerps take a target, advance by seconds
 * in ThinkFunction, which answers true once the time is up, and give the value through Result. The
 * screen test first needs an active render context with a camera and a size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <type_traits>

#include "Characters/MathHelper.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

TEST(MathHelper, PowerOfTwo) {
  MathHelper m;
  // Rounds up: 1000 gives 1024 while 8 stays 8. Zero and negatives give 1, and values above 1 <<
  // 30 give 0 because the next power does not fit an int.
  struct {
    int n, expect;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {1000, 1024}, {1 << 30, 1 << 30}, {(1 << 30) + 1, 0}, {0x7FFFFFFF, 0}};
  for (auto c : cases) EXPECT_EQ(m.GetLowestPowerOf2(c.n), c.expect) << c.n;
  EXPECT_TRUE(m.IsPowerOf2(0));
  EXPECT_TRUE(m.IsPowerOf2(64));
  EXPECT_FALSE(m.IsPowerOf2(96));
  // Negative numbers by their 32-bit pattern, the smallest int included (no overflow).
  volatile int smallest = INT32_MIN, minusTwo = -2, largest = INT32_MAX;
  // INT32_MIN is 0x80000000, a single set bit, so it passes; -2 is 0xFFFFFFFE, with 31 bits set.
  EXPECT_TRUE(m.IsPowerOf2(smallest));
  EXPECT_FALSE(m.IsPowerOf2(minusTwo));
  EXPECT_FALSE(m.IsPowerOf2(largest));
}

TEST(MathHelper, AnglesAndBits) {
  MathHelper m;
  EXPECT_FLOAT_EQ(m.ToRadian(180.0f), 3.1415927f);
  EXPECT_FLOAT_EQ(m.ToDegree(3.1415927f), 180.0f);
  EXPECT_EQ(MathHelper::AsFloat(0x3F800000u), 1.0f);
  // Sign bit set, exponent 136 - 127 = 9, fraction 122/128: -(1.953125 * 512) = -1000.
  EXPECT_EQ(MathHelper::AsFloat(0xC47A0000u), -1000.0f);
  // The bits are a 32-bit value on every platform.
  static_assert(std::is_same_v<decltype(&MathHelper::AsFloat), float (*)(uint32_t)>);
  EXPECT_TRUE(std::isnan(MathHelper::AsFloat(0xFFFFFFFFu)));
}

TEST(MathHelper, LinearAndCosine) {
  EXPECT_FLOAT_EQ(MathHelper::Linear(2.0f, 10.0f, 0.25f), 4.0f);
  hkvVec3 v = MathHelper::Linear(hkvVec3(0, 0, 0), hkvVec3(4, -4, 8), 0.5f);
  EXPECT_TRUE(v.isEqual(hkvVec3(2, -2, 4), 1e-6f));
  EXPECT_NEAR(MathHelper::CalcCosineInterpolationWeight(0.0f), 0.0f, 1e-7f);
  EXPECT_NEAR(MathHelper::CalcCosineInterpolationWeight(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(MathHelper::CalcCosineInterpolationWeight(1.0f), 1.0f, 1e-7f);
  // The weight is (1 - cos(pi * t)) / 2, about 0.146 here, so it lags the plain 0.25 early on and
  // meets it at the midpoint.
  EXPECT_NEAR(MathHelper::CalcCosineInterpolationWeight(0.25f), (1 - std::cos(3.1415927 / 4)) / 2, 1e-6);
  EXPECT_NEAR(MathHelper::Cosine(2.0f, 10.0f, 0.5f), 6.0f, 1e-5f);
  hkvVec3 c = MathHelper::Cosine(hkvVec3(0, 0, 0), hkvVec3(2, 2, 2), 1.0f);
  EXPECT_TRUE(c.isEqual(hkvVec3(2, 2, 2), 1e-6f));
}

TEST(MathHelper, BezierPoints) {
  hkvVec3 s(0, 0, 0), e(4, 0, 0), k(2, 4, 0);
  EXPECT_TRUE(MathHelper::bezircurve(s, e, k, 0.0f).isEqual(s, 1e-6f));
  EXPECT_TRUE(MathHelper::bezircurve(s, e, k, 1.0f).isEqual(e, 1e-6f));
  hkvVec3 mid = MathHelper::bezircurve(s, e, k, 0.5f);
  // At t = 0.5 the weights are 1/4, 1/2 and 1/4, which gives (2, 2, 0).
  EXPECT_TRUE(mid.isEqual((s + k * 2 + e) / 4, 1e-6f));
  EXPECT_TRUE(MathHelper::GetLastBezirPoint().isEqual(mid, 0));
}

TEST(MathHelper, SharedResultsAreOverwritten) {
  MathHelper m;
  hkvVec3& a = m.GetNormalizeDirection(hkvVec3(0, 0, 0), hkvVec3(3, 0, 0));
  EXPECT_TRUE(a.isEqual(hkvVec3(1, 0, 0), 1e-6f));
  hkvVec3& b = m.GetNormalizeDirection(hkvVec3(1, 1, 1), hkvVec3(1, 1, 1));  // zero length stays zero
  // Both references name one shared vector, so the second call also changed what a shows.
  EXPECT_EQ(&a, &b);
  EXPECT_TRUE(a.isZero());
  hkvMat3& r = m.GetRotationZ(90.0f);
  EXPECT_TRUE(r.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-6f));
  // This call refills the matrix behind r, turning the 90 degree rotation into the identity.
  EXPECT_EQ(&r, &m.GetRotationZ(0.0f));
  EXPECT_TRUE(r.isEqual(hkvMat3::IdentityMatrix(), 1e-6f));
}

TEST(MathHelper, EulerFromDirection) {
  // Each component is judged by its sign: positive gives 0 degrees, negative 180, zero 90.
  hkvVec3 e = MathHelper::GetEualerFromDir(hkvVec3(2, -3, 0));
  EXPECT_NEAR(e.x, 0.0f, 1e-4f);
  EXPECT_NEAR(e.y, 180.0f, 1e-4f);
  EXPECT_NEAR(e.z, 90.0f, 1e-4f);  // zero component: a right angle, never NaN
}

TEST(MathHelperLerp, FloatLerpFromTwoToTenOverOneSecond) {
  MathHelper::FloatLerp l(2.0f, 1.0f);
  l.SetTarget(10.0f);
  EXPECT_FALSE(l.ThinkFunction(0.5f));
  // Half the time gives the cosine weight 0.5: 2 + 8 * 0.5 = 6.
  EXPECT_NEAR(l.Result(), 6.0f, 1e-5f);
  EXPECT_TRUE(l.ThinkFunction(0.5f));
  EXPECT_FLOAT_EQ(l.Result(), 10.0f);
  EXPECT_TRUE(l.ThinkFunction(0.5f));
  EXPECT_FLOAT_EQ(l.Result(), 10.0f);
  EXPECT_FLOAT_EQ(l.GetNormalTime(), 1.0f);
}

TEST(MathHelperLerp, ZeroOrNegativeTargetTimeFinishesAtOnce) {
  for (float t : {0.0f, -1.0f}) {
    MathHelper::FloatLerp l(2.0f, t);
    l.SetTarget(10.0f);
    EXPECT_TRUE(l.ThinkFunction(0.0f));
    EXPECT_FLOAT_EQ(l.Result(), 10.0f);
    EXPECT_FALSE(std::isnan(l.GetNormalTime()));
  }
  MathHelper::FloatLerp def;
  EXPECT_TRUE(def.ThinkFunction(0.016f));
  EXPECT_EQ(def.Result(), 0.0f);
}

TEST(MathHelperLerp, ResetKeepsElapsedTime) {
  MathHelper::FloatLerp l(0.0f, 2.0f);
  l.ThinkFunction(1.0f);
  l.Reset(5.0f, 4.0f);
  EXPECT_FLOAT_EQ(l.GetElapsedTime(), 1.0f);
  // One elapsed second of the new four: 1 / 4 = 0.25.
  EXPECT_FLOAT_EQ(l.GetNormalTime(), 0.25f);
  EXPECT_FLOAT_EQ(l.GetTargetTime(), 4.0f);
}

TEST(MathHelperLerp, VectorAndBezierLerps) {
  MathHelper::VectorLerp v(hkvVec3(0, 0, 0), 2.0f);
  v.SetTarget(hkvVec3(2, 4, 6));
  EXPECT_FALSE(v.ThinkFunction(1.0f));
  EXPECT_TRUE(v.Result().isEqual(hkvVec3(1, 2, 3), 1e-5f));
  EXPECT_TRUE(v.ThinkFunction(1.0f));
  EXPECT_TRUE(v.Result().isEqual(hkvVec3(2, 4, 6), 1e-6f));

  MathHelper::BezirLerp b(hkvVec3(0, 0, 0), hkvVec3(2, 4, 0), 1.0f);
  b.SetTarget(hkvVec3(4, 0, 0));
  EXPECT_FALSE(b.ThinkFunction(0.5f));  // plain t, no cosine weight
  // x = 2 * 0.5 + 4 * 0.25 = 2 and y = 4 * 0.5 = 2.
  EXPECT_TRUE(b.Result().isEqual(hkvVec3(2, 2, 0), 1e-5f));
  EXPECT_TRUE(b.ThinkFunction(0.5f));
  EXPECT_TRUE(b.Result().isEqual(hkvVec3(4, 0, 0), 1e-6f));
}

TEST(MathHelperScreen, ScreenCoordsThroughTheCurrentRenderContext) {
  MathHelper m;
  float x = 1, y = 1;
  EXPECT_FALSE(m.GetScreenCoords(hkvVec3(100, 0, 0), x, y));  // no current context
  EXPECT_EQ(x, 0.0f);
  VisRenderContextPtr context = new VisRenderContext_cl();
  VSmartPtr<VisContextCamera_cl> camera = new VisContextCamera_cl();
  camera->SetPosition(hkvVec3(10, 20, 30));  // looking along +X
  context->SetCamera(camera);
  context->SetFOV(90.0f, 0.0f);  // the vertical angle follows the 4:3 size
  context->SetSize(800, 600);
  context->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  struct {
    hkvVec3 offset;
    bool visible;
    float x, y;
  } cases[] = {
      {{100, 0, 0}, true, 400, 300},    // straight ahead: the centre
      {{100, 100, 0}, true, 0, 300},    // 45 degrees to the left: the left edge
      {{100, -50, 0}, true, 600, 300},  // to the right
      {{100, 0, 50}, true, 400, 100},   // above: up the screen
      {{-100, 0, 0}, false, 0, 0},      // behind
      {{1, 0, 0}, false, 0, 0},         // nearer than the near plane
  };
  // With 90 degrees across 800 pixels a slope of 1 is 400 pixels, so 50 to the right at 100 ahead
  // moves x from 400 to 600. x and y carry over between cases, so the expected zeros show that a
  // refusal resets them.
  for (auto& c : cases) {
    EXPECT_EQ(m.GetScreenCoords(camera->GetPosition() + c.offset, x, y), c.visible) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(x, c.x, 1e-3f);
    EXPECT_NEAR(y, c.y, 1e-3f);
  }
  // A turned camera: looking along +Y, a point ahead lands in the centre.
  hkvMat3 turn;
  turn.setFromEulerAngles(0, 0, 90);
  camera->SetRotationMatrix(turn);
  ASSERT_TRUE(m.GetScreenCoords(camera->GetPosition() + turn.getColumn(0) * 100.0f, x, y));
  EXPECT_NEAR(x, 400, 1e-2f);
  EXPECT_NEAR(y, 300, 1e-2f);
  context->SetSize(0, 0);  // no size: nothing to project onto
  EXPECT_FALSE(m.GetScreenCoords(camera->GetPosition() + turn.getColumn(0) * 100.0f, x, y));
}
