/*
 * Checks that a matrix built from a rotation and a translation turns first and then shifts, and
 * that Euler angles in radians and degrees give the same rotation.
 */
#include <gtest/gtest.h>

#include "Base/hkvEulerUtil.h"
#include "Base/hkvMat4.h"

TEST(Mat4, RotationAndTranslationActOnPointsAndDirections) {
  hkvMat3 r;
  r.setRotationMatrixZ(90.0f);
  const hkvMat4 m(r, hkvVec3(10, 0, 0));
  EXPECT_TRUE(m.transformPosition(hkvVec3(1, 0, 0)).isEqual(hkvVec3(10, 1, 0), 1e-5f));
  // A direction is turned but not shifted, so the 10 in X stays out.
  EXPECT_TRUE(m.transformDirection(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-5f));
  EXPECT_EQ(m.getTranslation(), hkvVec3(10, 0, 0));
  EXPECT_TRUE(m.getRotationalPart().isEqual(r, 0.0f));
  const hkvVec4 p = m.transform(hkvVec4(1, 0, 0, 1));
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.w, 1.0f, 0.0f);
  // Composition applies the right-hand matrix first.
  const hkvMat4 twice = m * m;
  // The first pass takes the origin to (10, 0, 0); the second turns that into (0, 10, 0) and
  // shifts it to (10, 10, 0).
  EXPECT_TRUE(twice.transformPosition(hkvVec3()).isEqual(hkvVec3(10, 10, 0), 1e-4f));
  EXPECT_TRUE(hkvMat4().isIdentity());
  EXPECT_TRUE(m.getTransposed().getTransposed().isEqual(m, 0.0f));
}

TEST(Mat4, EulerRadiansFollowTheEngineConvention) {
  hkvMat3 fromRad, fromDeg;
  hkvEulerUtil::ConvertEulerToMat3_Rad(0.1f, 0.2f, 0.3f, fromRad);
  // setFromEulerAngles takes degrees, so the same three angles are converted first.
  fromDeg.setFromEulerAngles(hkvMath::Rad2Deg(0.1f), hkvMath::Rad2Deg(0.2f), hkvMath::Rad2Deg(0.3f));
  EXPECT_TRUE(fromRad.isEqual(fromDeg, 1e-6f));
  hkvEulerUtil::ConvertEulerToMat3_Rad(0.0f, 0.0f, hkvMath::pi() * 0.5f, fromRad);  // the third angle turns about Z
  EXPECT_TRUE(fromRad.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-6f));
}
