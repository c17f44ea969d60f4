// 4x4 matrix, column-major like hkvMat3: element (row, col) is
// m_ElementsCM[col * 4 + row]; it acts on column vectors (M * v). A transformation
// is the 3x3 rotational part with the translation in the fourth column.
#pragma once

#include "Base/hkvMath.h"

// A default-constructed matrix is the identity, so a method that starts from a fresh hkvMat4 can
// fill in just the part it needs. The bottom row stays (0, 0, 0, 1) as long as the matrix is built
// from a rotation and a translation.
struct hkvMat4 {
  float m_ElementsCM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  hkvMat4() = default;
  hkvMat4(const hkvMat3& rotation, const hkvVec3& translation) { setRotationalPart(rotation); setTranslation(translation); }
  static hkvMat4 IdentityMatrix() { return hkvMat4(); }
  void setIdentity() { *this = hkvMat4(); }
  void setZero() { for (float& f : m_ElementsCM) f = 0; }
  // Neither index is checked. Element (2, 3), the z of the translation, is at 3 * 4 + 2 = 14.
  float& operator()(int row, int col) { return m_ElementsCM[col * 4 + row]; }
  float operator()(int row, int col) const { return m_ElementsCM[col * 4 + row]; }

  hkvMat3 getRotationalPart() const {
    hkvMat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r(i, j) = (*this)(i, j);
    return r;
  }
  // Overwrites the upper left 3x3 block and keeps the translation and the bottom row.
  void setRotationalPart(const hkvMat3& r) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) (*this)(i, j) = r(i, j);
  }
  hkvVec3 getTranslation() const { return {(*this)(0, 3), (*this)(1, 3), (*this)(2, 3)}; }
  void setTranslation(const hkvVec3& t) { (*this)(0, 3) = t.x; (*this)(1, 3) = t.y; (*this)(2, 3) = t.z; }

  // A point: rotated and moved. A direction: only rotated.
  hkvVec3 transformPosition(const hkvVec3& v) const { return transformDirection(v) + getTranslation(); }
  // Reads neither the fourth column nor the bottom row, and does not divide by w.
  hkvVec3 transformDirection(const hkvVec3& v) const {
    return {(*this)(0, 0) * v.x + (*this)(0, 1) * v.y + (*this)(0, 2) * v.z,
            (*this)(1, 0) * v.x + (*this)(1, 1) * v.y + (*this)(1, 2) * v.z,
            (*this)(2, 0) * v.x + (*this)(2, 1) * v.y + (*this)(2, 2) * v.z};
  }
  // The full product, bottom row included: w = 1 adds the translation, w = 0 leaves it out.
  hkvVec4 transform(const hkvVec4& v) const {
    hkvVec4 r;
    float* out = &r.x;
    for (int i = 0; i < 4; ++i) out[i] = (*this)(i, 0) * v.x + (*this)(i, 1) * v.y + (*this)(i, 2) * v.z + (*this)(i, 3) * v.w;
    return r;
  }
  // The product applies o first, then this matrix. It is summed into a separate result, so an
  // operand may also be the target, as in m = m * m.
  hkvMat4 operator*(const hkvMat4& o) const {
    hkvMat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += (*this)(i, k) * o(k, j);
        r(i, j) = s;
      }
    return r;
  }
  hkvMat4 getTransposed() const {
    hkvMat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
    return r;
  }
  // With the default eps of 0 each element must match exactly.
  bool isIdentity(float eps = 0.0f) const { return isEqual(hkvMat4(), eps); }
  bool isEqual(const hkvMat4& o, float eps) const {
    for (int i = 0; i < 16; ++i)
      if (std::fabs(m_ElementsCM[i] - o.m_ElementsCM[i]) > eps) return false;
    return true;
  }
};
