// Pins the conventions of the engine math: Euler order, quaternion and matrix
// agreement, and the look-in-direction frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Base/hkvEulerUtil.h"
#include "Base/hkvMath.h"

TEST(MathConvention, EulerRoundTripOverATable) {
  const float angles[][3] = {{0, 0, 0}, {10, 20, 30}, {-45, 60, 170}, {90, -30, -120}, {179, 1, -179}, {0, 0, 270}};
  for (auto& a : angles) {
    hkvMat3 m;
    m.setFromEulerAngles(a[0], a[1], a[2]);
    float r, p, y;
    m.getAsEulerAngles(r, p, y);
    hkvMat3 back;
    back.setFromEulerAngles(r, p, y);
    EXPECT_TRUE(back.isEqual(m, 1e-4f)) << a[0] << " " << a[1] << " " << a[2];
    if (std::fabs(a[1]) < 89 && std::fabs(a[2]) < 180 && std::fabs(a[0]) < 180) {
      EXPECT_NEAR(r, a[0], 1e-3f);
      EXPECT_NEAR(p, a[1], 1e-3f);
      EXPECT_NEAR(y, a[2], 1e-3f);
    }
    hkvQuat q;
    q.setFromEulerAngles(a[0], a[1], a[2]);
    EXPECT_TRUE(q.getAsMat3().isEqual(m, 1e-5f));
  }
}

TEST(MathConvention, EulerOrderIsYawAfterPitchAfterRoll) {
  // Yaw 90 turns X into Y; pitch 90 turns X into -Z; roll 90 turns Y into Z.
  hkvMat3 m;
  m.setFromEulerAngles(0, 0, 90);
  EXPECT_TRUE(m.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-6f));
  m.setFromEulerAngles(0, 90, 0);
  EXPECT_TRUE(m.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 0, -1), 1e-6f));
  m.setFromEulerAngles(90, 0, 0);
  EXPECT_TRUE(m.transform(hkvVec3(0, 1, 0)).isEqual(hkvVec3(0, 0, 1), 1e-6f));
  m.setFromEulerAngles(90, 0, 90);  // roll first, then yaw
  EXPECT_TRUE(m.transform(hkvVec3(0, 1, 0)).isEqual(hkvVec3(0, 0, 1), 1e-6f));
  EXPECT_TRUE(m.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-6f));
}

TEST(MathConvention, QuaternionMatrixRoundTripAndComposition) {
  hkvQuat a, b;
  a.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90);
  b.setFromAxisAndAngle(hkvVec3(1, 0, 0), 90);
  // Products compose like matrices: (a*b) v = a (b v).
  hkvVec3 v(0, 1, 0);
  EXPECT_TRUE((a * b).transform(v).isEqual(a.transform(b.transform(v)), 1e-6f));
  EXPECT_TRUE((a * b).getAsMat3().isEqual(a.getAsMat3() * b.getAsMat3(), 1e-6f));
  for (float deg : {0.0f, 30.0f, 179.0f, 180.0f, 270.0f}) {
    hkvQuat q;
    q.setFromAxisAndAngle(hkvVec3(1, 2, 3), deg);
    hkvQuat back;
    back.setFromMat3(q.getAsMat3());
    EXPECT_TRUE(back.isEqual(q, 1e-5f)) << deg;
  }
  hkvQuat inv = a.getInverse();
  EXPECT_TRUE((a * inv).isIdentity(1e-6f));
}

TEST(MathConvention, SlerpEndsAndMiddle) {
  hkvQuat a, b, r;
  b.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90);
  r.setSlerp(a, b, 0);
  EXPECT_TRUE(r.isEqual(a, 1e-6f));
  r.setSlerp(a, b, 1);
  EXPECT_TRUE(r.isEqual(b, 1e-6f));
  r.setSlerp(a, b, 0.5f);
  hkvQuat half;
  half.setFromAxisAndAngle(hkvVec3(0, 0, 1), 45);
  EXPECT_TRUE(r.isEqual(half, 1e-5f));
}

TEST(MathConvention, LookInDirectionFrame) {
  struct {
    hkvVec3 dir;
  } cases[] = {{{1, 0, 0}}, {{0, -1, 0}}, {{1, 1, 1}}, {{0, 0, 1}}, {{0, 0, -3}}, {{-2, 0.5f, 0.1f}}};
  for (auto& c : cases) {
    hkvMat3 m;
    m.setLookInDirectionMatrix(c.dir, hkvVec3(0, 0, 1));
    // X column is the direction, the frame is orthonormal and right-handed.
    EXPECT_TRUE(m.getColumn(0).isEqual(c.dir.getNormalized(), 1e-5f));
    EXPECT_TRUE((m * m.getTransposed()).isEqual(hkvMat3::IdentityMatrix(), 1e-5f));
    EXPECT_TRUE(m.getColumn(0).cross(m.getColumn(1)).isEqual(m.getColumn(2), 1e-5f));
    // As a rotation it turns +X into the direction, and survives the quaternion round trip.
    hkvQuat q;
    q.setFromMat3(m);
    EXPECT_TRUE(q.transform(hkvVec3(1, 0, 0)).isEqual(c.dir.getNormalized(), 1e-5f));
  }
  hkvMat3 m;
  m.setLookInDirectionMatrix(hkvVec3(0, 1, 0), hkvVec3(0, 0, 1));
  EXPECT_TRUE(m.getColumn(2).isEqual(hkvVec3(0, 0, 1), 1e-6f));  // up stays up
  EXPECT_TRUE(m.getColumn(1).isEqual(hkvVec3(-1, 0, 0), 1e-6f));
  m.setLookInDirectionMatrix(hkvVec3(0, 0, 0));
  EXPECT_TRUE(m.isEqual(hkvMat3::IdentityMatrix(), 0));  // zero direction: identity, never NaN
}

TEST(MathConvention, EulerUtilMatrixToAnglesIsTheInverseOfAnglesToMatrix) {
  // Radians in the order (roll about X, pitch about Y, yaw about Z).
  const float angles[][3] = {{0, 0, 0}, {0.3f, -0.4f, 1.2f}, {-2.5f, 1.0f, -3.0f}, {0.0f, 0.0f, 3.1f}, {1.0f, 0.2f, 0.0f}};
  for (auto& a : angles) {
    hkvMat3 m;
    hkvEulerUtil::ConvertEulerToMat3_Rad(a[0], a[1], a[2], m);
    float first, second, third;
    hkvEulerUtil::ConvertMat3ToEuler_Rad(m, first, second, third);
    EXPECT_NEAR(first, a[0], 1e-4f);
    EXPECT_NEAR(second, a[1], 1e-4f);
    EXPECT_NEAR(third, a[2], 1e-4f);
  }
  // At the pole the turn about Z goes into the third angle and the matrix comes back.
  hkvMat3 pole;
  hkvEulerUtil::ConvertEulerToMat3_Rad(0.0f, hkvMath::Deg2Rad(90.0f), 0.5f, pole);
  float first, second, third;
  hkvEulerUtil::ConvertMat3ToEuler_Rad(pole, first, second, third);
  EXPECT_EQ(first, 0.0f);
  hkvMat3 back;
  hkvEulerUtil::ConvertEulerToMat3_Rad(first, second, third, back);
  EXPECT_TRUE(back.isEqual(pole, 1e-4f));
}

// Rotations about the axes come out bit for bit as the general axis-angle formula gives
// them (signs of zeros included: angles are read back through atan2), whatever the angle;
// a non-finite angle gives NaN where the formula does.
TEST(MathConvention, AxisRotationsMatchTheGeneralFormulaBitForBit) {
  auto general = [](const hkvVec3& axis, float degrees) {
    hkvVec3 a = axis.getNormalized();
    const float r = hkvMath::Deg2Rad(degrees);
    const float c = std::cos(r), s = std::sin(r), t = 1 - c;
    hkvMat3 m;
    m(0, 0) = t * a.x * a.x + c;       m(0, 1) = t * a.x * a.y - s * a.z; m(0, 2) = t * a.x * a.z + s * a.y;
    m(1, 0) = t * a.x * a.y + s * a.z; m(1, 1) = t * a.y * a.y + c;       m(1, 2) = t * a.y * a.z - s * a.x;
    m(2, 0) = t * a.x * a.z - s * a.y; m(2, 1) = t * a.y * a.z + s * a.x; m(2, 2) = t * a.z * a.z + c;
    return m;
  };
  const hkvVec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, 2}, {1, 1, 0}, {0.6f, 0.8f, 0}, {0, 0, 0}};
  const float angles[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e-30f, 7.0f, -90.0f, 180.0f, 359.9f, 1e9f, NAN, INFINITY};
  for (const hkvVec3& axis : axes)
    for (float degrees : angles) {
      hkvMat3 m;
      m.setRotationMatrix(axis, degrees);
      const hkvMat3 expected = general(axis, degrees);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
          const float a = m(r, c), b = expected(r, c);
          // A NaN's sign bit comes from whichever operand the compiler's order makes first.
          if (std::isnan(a) && std::isnan(b)) continue;
          EXPECT_EQ(memcmp(&a, &b, sizeof(float)), 0)
              << "axis " << axis.x << "," << axis.y << "," << axis.z << " angle " << degrees << " at " << r << c << ": " << a << " vs " << b;
        }
    }
}

// An orientation turned about the vertical alone comes out bit for bit as the product
// of the three axis rotations gives it, whatever the yaw and the sign of the zero
// roll and pitch; any other angles still take the product.
TEST(MathConvention, YawOnlyEulerMatchesTheProductBitForBit) {
  auto product = [](float roll, float pitch, float yaw) {
    hkvMat3 rx, ry, rz;
    rx.setRotationMatrixX(roll);
    ry.setRotationMatrixY(pitch);
    rz.setRotationMatrixZ(yaw);
    return rz * ry * rx;
  };
  const float yaws[] = {0.0f,  -0.0f, 1e-40f, -1e-40f, 1e-30f, 7.0f,  -7.0f, 45.0f, 90.0f, -90.0f, 180.0f, 270.0f,
                        359.9f, 360.0f, 1e9f, -3e38f, 3e38f, NAN,  INFINITY, -INFINITY};
  const float others[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {1e-40f, 0.0f}, {0.0f, 30.0f}, {NAN, 0.0f}};
  for (const auto& rp : others)
    for (float yaw : yaws) {
      hkvMat3 m;
      m.setFromEulerAngles(rp[0], rp[1], yaw);
      const hkvMat3 expected = product(rp[0], rp[1], yaw);
      for (int i = 0; i < 9; ++i) {
        // A NaN is a NaN: its sign bit depends on how the compiler ordered the product.
        const float a = m.m_ElementsCM[i], b = expected.m_ElementsCM[i];
        if (std::isnan(a) && std::isnan(b)) continue;
        EXPECT_EQ(memcmp(&a, &b, sizeof(float)), 0) << "roll " << rp[0] << " pitch " << rp[1] << " yaw " << yaw << " at " << i;
      }
    }
}
