// Engine math types. Conventions: right-handed, Z up; angles in degrees at the
// interfaces; matrices are stored column-major and act on column vectors (M * v).
#pragma once

#include <cmath>

#include "Base/VBase.h"

namespace hkvMath {
constexpr float pi() { return 3.14159265358979323846f; }
inline float Deg2Rad(float d) { return d * (pi() / 180.0f); }
inline float Rad2Deg(float r) { return r * (180.0f / pi()); }
inline bool isFinite(float f) { return std::isfinite(f); }
// Expects lo <= hi. A NaN fails both comparisons and comes back as NaN.
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// When the comparison fails, b is returned; that covers equal values and a NaN on either side, so
// the order of the arguments matters for NaN. Max does the same.
template <class T> inline T Min(T a, T b) { return a < b ? a : b; }
template <class T> inline T Max(T a, T b) { return a > b ? a : b; }
// The tolerance is absolute, not relative to the size of the numbers: with the default, 1000.0 and
// 1000.1 differ.
inline bool isFloatEqual(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }
}  // namespace hkvMath

struct hkvVec2 {
  float x = 0, y = 0;
  hkvVec2() = default;
  hkvVec2(float x_, float y_) : x(x_), y(y_) {}
  hkvVec2 operator+(const hkvVec2& o) const { return {x + o.x, y + o.y}; }
  hkvVec2 operator-(const hkvVec2& o) const { return {x - o.x, y - o.y}; }
  hkvVec2 operator*(float f) const { return {x * f, y * f}; }
  bool operator==(const hkvVec2& o) const { return x == o.x && y == o.y; }
  float getLength() const { return std::sqrt(x * x + y * y); }
};

// Serves for points, directions and scales alike; nothing in it marks a vector as unit length, so
// methods that need a unit vector depend on the caller.
struct hkvVec3 {
  float x = 0, y = 0, z = 0;
  hkvVec3() = default;
  constexpr hkvVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Explicit, so that a lone float does not turn into a vector unnoticed.
  explicit hkvVec3(float all) : x(all), y(all), z(all) {}

  void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }
  void setZero() { x = y = z = 0; }
  // With eps 0 only exact zeros pass (+0 or -0). A NaN component fails the comparison, so the
  // answer is then false.
  bool isZero(float eps = 0.0f) const { return std::fabs(x) <= eps && std::fabs(y) <= eps && std::fabs(z) <= eps; }
  bool isValid() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  bool isEqual(const hkvVec3& o, float eps) const {
    return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps;
  }

  hkvVec3 operator+(const hkvVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  hkvVec3 operator-(const hkvVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  hkvVec3 operator-() const { return {-x, -y, -z}; }
  hkvVec3 operator*(float f) const { return {x * f, y * f, z * f}; }
  hkvVec3 operator/(float f) const { return {x / f, y / f, z / f}; }
  friend hkvVec3 operator*(float f, const hkvVec3& v) { return v * f; }
  hkvVec3& operator+=(const hkvVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  hkvVec3& operator-=(const hkvVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  hkvVec3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  hkvVec3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
  bool operator==(const hkvVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const hkvVec3& o) const { return !(*this == o); }
  // Index 0 is x, 1 is y, and any other value gives z; there is no range check.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  float dot(const hkvVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: X cross Y gives Z. Parallel vectors give zero, which setLookInDirectionMatrix
  // uses to detect a direction along the up axis.
  hkvVec3 cross(const hkvVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float getLength() const { return std::sqrt(x * x + y * y + z * z); }
  // Saves the square root; enough for comparing distances when the limit is squared too.
  float getLengthSquared() const { return x * x + y * y + z * z; }
  float getDistanceTo(const hkvVec3& o) const { return (*this - o).getLength(); }
  float getDistanceToSquared(const hkvVec3& o) const { return (*this - o).getLengthSquared(); }
  // Normalises in place; a zero-length vector stays zero. Returns the old length.
  float normalizeIfNotZero() {
    float l = getLength();
    // The test prevents a division by zero and is also false for a NaN length, which leaves the
    // components as they are. For example (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    if (l > 0.0f) { x /= l; y /= l; z /= l; }
    return l;
  }
  void normalize() { normalizeIfNotZero(); }
  hkvVec3 getNormalized() const { hkvVec3 r(*this); r.normalizeIfNotZero(); return r; }
  bool isNormalized(float eps = 1e-3f) const { return std::fabs(getLength() - 1.0f) <= eps; }
  // t is not clamped: 0 gives a, 0.5 the midpoint, and values outside 0..1 run past the ends.
  void setInterpolate(const hkvVec3& a, const hkvVec3& b, float t) { *this = a + (b - a) * t; }
  static hkvVec3 ZeroVector() { return {0, 0, 0}; }
  const float* data() const { return &x; }
  float* data() { return &x; }
};

struct hkvVec4 {
  float x = 0, y = 0, z = 0, w = 0;
  hkvVec4() = default;
  constexpr hkvVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  void set(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }
  hkvVec3 getAsVec3() const { return {x, y, z}; }
  bool operator==(const hkvVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  hkvVec4 operator+(const hkvVec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  hkvVec4 operator-(const hkvVec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  hkvVec4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
  float dot(const hkvVec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

// 3x3 matrix, column-major: element (row, col) is m_ElementsCM[col * 3 + row].
struct hkvMat3 {
  // The identity reads the same by rows and by columns, so this list does not show the storage
  // order.
  float m_ElementsCM[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  hkvMat3() = default;
  static hkvMat3 IdentityMatrix() { return hkvMat3(); }
  void setIdentity() { *this = hkvMat3(); }
  void setZero() { for (float& f : m_ElementsCM) f = 0; }
  // Element (2, 1) is at 1 * 3 + 2 = 5. The indices are not checked.
  float& operator()(int row, int col) { return m_ElementsCM[col * 3 + row]; }
  float operator()(int row, int col) const { return m_ElementsCM[col * 3 + row]; }

  // A column lies in three consecutive elements, while a row is spread over the array in steps of
  // three. For a rotation, column c is where axis c ends up.
  hkvVec3 getColumn(int c) const { return {m_ElementsCM[c * 3], m_ElementsCM[c * 3 + 1], m_ElementsCM[c * 3 + 2]}; }
  void setColumn(int c, const hkvVec3& v) { m_ElementsCM[c * 3] = v.x; m_ElementsCM[c * 3 + 1] = v.y; m_ElementsCM[c * 3 + 2] = v.z; }
  hkvVec3 getRow(int r) const { return {(*this)(r, 0), (*this)(r, 1), (*this)(r, 2)}; }

  hkvVec3 transform(const hkvVec3& v) const {
    return {(*this)(0, 0) * v.x + (*this)(0, 1) * v.y + (*this)(0, 2) * v.z,
            (*this)(1, 0) * v.x + (*this)(1, 1) * v.y + (*this)(1, 2) * v.z,
            (*this)(2, 0) * v.x + (*this)(2, 1) * v.y + (*this)(2, 2) * v.z};
  }
  hkvVec3 operator*(const hkvVec3& v) const { return transform(v); }
  // The right-hand matrix acts first: in rz * ry * rx the roll is applied before the pitch and the
  // yaw. The result is built apart from both operands, so assigning it to one of them works.
  hkvMat3 operator*(const hkvMat3& o) const {
    hkvMat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r(i, j) = (*this)(i, 0) * o(0, j) + (*this)(i, 1) * o(1, j) + (*this)(i, 2) * o(2, j);
    return r;
  }
  // For a pure rotation the transpose is also the inverse.
  hkvMat3 getTransposed() const {
    hkvMat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r(i, j) = (*this)(j, i);
    return r;
  }
  void transpose() { *this = getTransposed(); }
  bool isEqual(const hkvMat3& o, float eps) const {
    for (int i = 0; i < 9; ++i) if (std::fabs(m_ElementsCM[i] - o.m_ElementsCM[i]) > eps) return false;
    return true;
  }

  // Rotation about a unit axis by an angle in degrees.
  void setRotationMatrix(const hkvVec3& axis, float degrees);
  // The axis passed here is already of unit length, so setRotationMatrix uses it without
  // normalising.
  void setRotationMatrixX(float degrees) { setRotationMatrix({1, 0, 0}, degrees); }
  void setRotationMatrixY(float degrees) { setRotationMatrix({0, 1, 0}, degrees); }
  void setRotationMatrixZ(float degrees) { setRotationMatrix({0, 0, 1}, degrees); }
  // Euler angles in degrees: R = Rz(yaw) * Ry(pitch) * Rx(roll).
  void setFromEulerAngles(float roll, float pitch, float yaw);
  // The pitch comes from an arcsine and lies in -90..90. Once its sine reaches 0.99999 in size,
  // roll and yaw turn about the same axis and cannot be told apart; the roll is then set to 0 and
  // the yaw takes the whole turn. Other angles may therefore come back than were put in, for the
  // same rotation.
  void getAsEulerAngles(float& roll, float& pitch, float& yaw) const;
  // Looks along dir (the X axis of the result) with up as close to the Z axis of the result as possible.
  void setLookInDirectionMatrix(const hkvVec3& dir, const hkvVec3& up = hkvVec3(0, 0, 1));
};

// A rotation with the vector part in x, y, z and the scalar part in w; the default is the
// identity. The conversions and getInverse expect unit length, which the constructor does not
// enforce.
struct hkvQuat {
  float x = 0, y = 0, z = 0, w = 1;
  hkvQuat() = default;
  constexpr hkvQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static hkvQuat IdentityQuaternion() { return hkvQuat(); }
  void setIdentity() { *this = hkvQuat(); }
  // Takes the size of w because (0, 0, 0, -1) is the same rotation as (0, 0, 0, 1).
  bool isIdentity(float eps = 1e-5f) const { return std::fabs(x) <= eps && std::fabs(y) <= eps && std::fabs(z) <= eps && std::fabs(std::fabs(w) - 1) <= eps; }
  // Normalises the axis and uses half the angle: 90 degrees about Z gives about (0, 0, 0.7071,
  // 0.7071).
  void setFromAxisAndAngle(const hkvVec3& axis, float degrees);
  // Expects a pure rotation without scaling. It derives the largest component first, chosen by the
  // trace and the diagonal, so that the others are not divided by a number near zero.
  void setFromMat3(const hkvMat3& m);
  hkvMat3 getAsMat3() const;
  // Goes through hkvMat3, so the order of the angles is the same as there.
  void setFromEulerAngles(float roll, float pitch, float yaw);
  void getAsEulerAngles(float& roll, float& pitch, float& yaw) const { getAsMat3().getAsEulerAngles(roll, pitch, yaw); }
  // As with matrices, the right-hand rotation is applied first.
  hkvQuat operator*(const hkvQuat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // The conjugate, which equals the inverse only for a unit quaternion.
  hkvQuat getInverse() const { return {-x, -y, -z, w}; }
  // Builds a matrix on each call; for many vectors it is cheaper to call getAsMat3 once and
  // transform with that.
  hkvVec3 transform(const hkvVec3& v) const;
  float dot(const hkvQuat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  // A quaternion of length zero becomes the identity.
  void normalize();
  // Negates b when the dot product is negative, so the turn takes the shorter way. Above a dot
  // product of 0.9995 it interpolates linearly and normalises, because the sine it would divide by
  // is close to zero. t is not clamped.
  void setSlerp(const hkvQuat& a, const hkvQuat& b, float t);
  bool isEqual(const hkvQuat& o, float eps) const {
    // q and -q are the same rotation.
    bool same = std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps && std::fabs(w - o.w) <= eps;
    bool neg = std::fabs(x + o.x) <= eps && std::fabs(y + o.y) <= eps && std::fabs(z + o.z) <= eps && std::fabs(w + o.w) <= eps;
    return same || neg;
  }
};

// The empty box is inside out, minimum at 1e30 and maximum at -1e30, so the first point passed to
// expandToInclude becomes both corners. This holds for coordinates within that range.
struct hkvAlignedBBox {
  hkvVec3 m_vMin{1e30f, 1e30f, 1e30f};
  hkvVec3 m_vMax{-1e30f, -1e30f, -1e30f};
  hkvAlignedBBox() = default;
  hkvAlignedBBox(const hkvVec3& mn, const hkvVec3& mx) : m_vMin(mn), m_vMax(mx) {}
  void setInvalid() { *this = hkvAlignedBBox(); }
  // A box of a single point is valid, since equal corners pass; an empty one is not.
  bool isValid() const { return m_vMin.x <= m_vMax.x && m_vMin.y <= m_vMax.y && m_vMin.z <= m_vMax.z; }
  void expandToInclude(const hkvVec3& p) {
    m_vMin.set(hkvMath::Min(m_vMin.x, p.x), hkvMath::Min(m_vMin.y, p.y), hkvMath::Min(m_vMin.z, p.z));
    m_vMax.set(hkvMath::Max(m_vMax.x, p.x), hkvMath::Max(m_vMax.y, p.y), hkvMath::Max(m_vMax.z, p.z));
  }
  // Points on the faces count as inside; likewise, boxes that merely touch overlap.
  bool contains(const hkvVec3& p) const {
    return p.x >= m_vMin.x && p.x <= m_vMax.x && p.y >= m_vMin.y && p.y <= m_vMax.y && p.z >= m_vMin.z && p.z <= m_vMax.z;
  }
  bool overlaps(const hkvAlignedBBox& o) const {
    return m_vMin.x <= o.m_vMax.x && m_vMax.x >= o.m_vMin.x && m_vMin.y <= o.m_vMax.y && m_vMax.y >= o.m_vMin.y &&
           m_vMin.z <= o.m_vMax.z && m_vMax.z >= o.m_vMin.z;
  }
  // Meaningful for a valid box only: an empty one gives the origin here and negative extents
  // below.
  hkvVec3 getCenter() const { return (m_vMin + m_vMax) * 0.5f; }
  // The full side lengths, not half of them.
  hkvVec3 getExtents() const { return m_vMax - m_vMin; }
};

// 32-bit colour, red in the lowest byte as the engine stores it.
struct VColorRef {
  // The default is opaque black.
  uint8_t r = 0, g = 0, b = 0, a = 255;
  VColorRef() = default;
  constexpr VColorRef(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
  // Channels 1, 2, 3, 4 for r, g, b, a give 0x04030201; GetARGB gives 0x04010203 for the same
  // colour. A packed value must be read back with the setter of the same form, or red and blue
  // change places.
  uint32_t GetRGBA() const { return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24); }
  void SetRGBA(uint32_t v) { r = v & 0xFF; g = (v >> 8) & 0xFF; b = (v >> 16) & 0xFF; a = (v >> 24) & 0xFF; }
  // The 0xAARRGGBB form colour values are written in.
  uint32_t GetARGB() const { return (uint32_t)b | ((uint32_t)g << 8) | ((uint32_t)r << 16) | ((uint32_t)a << 24); }
  void SetARGB(uint32_t v) { b = v & 0xFF; g = (v >> 8) & 0xFF; r = (v >> 16) & 0xFF; a = (v >> 24) & 0xFF; }
  static VColorRef FromARGB(uint32_t v) {
    VColorRef c;
    c.SetARGB(v);
    return c;
  }
  bool operator==(const VColorRef& o) const { return GetRGBA() == o.GetRGBA(); }
  bool operator!=(const VColorRef& o) const { return !(*this == o); }
  // Maps 0..255 to 0..1, with 255 giving exactly 1.
  hkvVec4 getAsVec4() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};
