/*
 * Inverts a 3x3 matrix as its adjugate divided by the determinant, storing the result only once it
 * is complete.
 */
#include "Base/hkvMathOps.h"

namespace hkvMathOps {
bool invert(hkvMat3& m) {
  const float det = getDeterminant(m);
  if (det == 0.0f || !std::isfinite(det)) return false;
  const hkvMat3 s = m;
  hkvMat3 r;
  // The cofactors are written already transposed: r(0, 1) is the cofactor of s(1, 0).
  r(0, 0) = s(1, 1) * s(2, 2) - s(1, 2) * s(2, 1);
  r(0, 1) = s(0, 2) * s(2, 1) - s(0, 1) * s(2, 2);
  r(0, 2) = s(0, 1) * s(1, 2) - s(0, 2) * s(1, 1);
  r(1, 0) = s(1, 2) * s(2, 0) - s(1, 0) * s(2, 2);
  r(1, 1) = s(0, 0) * s(2, 2) - s(0, 2) * s(2, 0);
  r(1, 2) = s(0, 2) * s(1, 0) - s(0, 0) * s(1, 2);
  r(2, 0) = s(1, 0) * s(2, 1) - s(1, 1) * s(2, 0);
  r(2, 1) = s(0, 1) * s(2, 0) - s(0, 0) * s(2, 1);
  r(2, 2) = s(0, 0) * s(1, 1) - s(0, 1) * s(1, 0);
  for (float& f : r.m_ElementsCM) f /= det;
  m = r;
  return true;
}
}  // namespace hkvMathOps
