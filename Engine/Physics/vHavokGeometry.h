// Geometry of the stand-in collision world: distances, overlaps and ray hits of
// axis-aligned boxes, triangles and vertical capsules. Characters are always
// upright, so their capsules are vertical segments with a radius.
//
// Every test is written so that a non-finite input answers "no hit" / "no overlap".
#pragma once

#include <cmath>

#include "Base/hkvMath.h"

namespace vHavokGeometry {

// A vertical capsule: the segment from (x, y, z0) to (x, y, z1), z0 <= z1, and a radius.
struct Capsule {
  float x = 0.0f, y = 0.0f, z0 = 0.0f, z1 = 0.0f, r = 0.0f;
};

struct Triangle {
  hkvVec3 a, b, c;
};

// Gap between the intervals [a0, a1] and [b0, b1]; 0 when they overlap.
inline float IntervalGap(float a0, float a1, float b0, float b1) {
  if (b0 > a1) return b0 - a1;
  if (a0 > b1) return a0 - b1;
  return 0.0f;
}

// Squared distance from (x, y) to the rectangle [min, max] of the ground plane.
inline float RectDistanceSq(float x, float y, const hkvVec3& mn, const hkvVec3& mx) {
  const float dx = x < mn.x ? mn.x - x : (x > mx.x ? x - mx.x : 0.0f);
  const float dy = y < mn.y ? mn.y - y : (y > mx.y ? y - mx.y : 0.0f);
  return dx * dx + dy * dy;
}

// Squared distance between a capsule's axis and a box.
inline float CapsuleBoxDistanceSq(const Capsule& c, const hkvAlignedBBox& box) {
  const float gz = IntervalGap(c.z0, c.z1, box.m_vMin.z, box.m_vMax.z);
  return RectDistanceSq(c.x, c.y, box.m_vMin, box.m_vMax) + gz * gz;
}

// Squared distance between the axes of two capsules.
inline float CapsuleCapsuleDistanceSq(const Capsule& a, const Capsule& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, gz = IntervalGap(a.z0, a.z1, b.z0, b.z1);
  return dx * dx + dy * dy + gz * gz;
}

// The point of the triangle nearest to p.
inline hkvVec3 ClosestPointOnTriangle(const hkvVec3& p, const Triangle& t) {
  const hkvVec3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
  const float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return t.a;
  const hkvVec3 bp = p - t.b;
  const float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0.0f && d4 <= d3) return t.b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return t.a + ab * (d1 / (d1 - d3));
  const hkvVec3 cp = p - t.c;
  const float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0.0f && d5 <= d6) return t.c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return t.a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = 1.0f / (va + vb + vc);
  return t.a + ab * (vb * denom) + ac * (vc * denom);
}

// Squared distance between a capsule's axis and a triangle. The distance of a
// point to a triangle is convex along the axis, so a ternary search finds it.
inline float CapsuleTriangleDistanceSq(const Capsule& c, const Triangle& t) {
  auto at = [&](float z) {
    const hkvVec3 p(c.x, c.y, z);
    return (ClosestPointOnTriangle(p, t) - p).getLengthSquared();
  };
  float lo = c.z0, hi = c.z1;
  for (int i = 0; i < 40 && hi - lo > 1e-3f; ++i) {
    const float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
    if (at(m1) < at(m2)) hi = m2;
    else lo = m1;
  }
  return at((lo + hi) * 0.5f);
}

// Bounds of a triangle.
inline hkvAlignedBBox TriangleBounds(const Triangle& t) {
  hkvAlignedBBox b;
  b.expandToInclude(t.a);
  b.expandToInclude(t.b);
  b.expandToInclude(t.c);
  return b;
}

// The upward unit normal of a triangle (zero for a degenerate one).
inline hkvVec3 TriangleUpNormal(const Triangle& t) {
  hkvVec3 n = (t.b - t.a).cross(t.c - t.a);
  n.normalizeIfNotZero();
  if (n.z < 0.0f) n = -n;
  return n;
}

// Slope of a triangle in degrees (0 flat, 90 vertical).
inline float TriangleSlope(const Triangle& t) {
  const hkvVec3 n = TriangleUpNormal(t);
  return hkvMath::Rad2Deg(std::acos(hkvMath::clamp(n.z, 0.0f, 1.0f)));
}

// Height of the triangle's plane at (x, y) when the point lies over the triangle
// (edges included); false for a vertical triangle or a point beside it.
inline bool TriangleHeightAt(const Triangle& t, float x, float y, float& z) {
  const float x1 = t.a.x, y1 = t.a.y, x2 = t.b.x, y2 = t.b.y, x3 = t.c.x, y3 = t.c.y;
  const float det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
  if (!(std::fabs(det) > 1e-6f)) return false;
  const float l1 = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / det;
  const float l2 = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / det;
  const float l3 = 1.0f - l1 - l2;
  const float eps = -1e-5f;
  if (!(l1 >= eps && l2 >= eps && l3 >= eps)) return false;
  z = l1 * t.a.z + l2 * t.b.z + l3 * t.c.z;
  return std::isfinite(z);
}

// Ray from o along d (t in [0, 1] covers the segment o..o+d) against a box:
// the entry parameter and the face normal; a ray starting inside hits at t = 0.
inline bool RayBox(const hkvVec3& o, const hkvVec3& d, const hkvAlignedBBox& box, float& tHit, hkvVec3& normal) {
  float tmin = 0.0f, tmax = 1.0f;
  int axis = -1;
  float sign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float oi = o[i], di = d[i], lo = box.m_vMin[i], hi = box.m_vMax[i];
    if (std::fabs(di) < 1e-12f) {
      if (!(oi >= lo && oi <= hi)) return false;
      continue;
    }
    float t1 = (lo - oi) / di, t2 = (hi - oi) / di;
    float s = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    if (t2 < tmax) tmax = t2;
    if (!(tmin <= tmax)) return false;
  }
  tHit = tmin;
  normal.setZero();
  if (axis >= 0) normal[axis] = sign;
  return true;
}

// Ray against a triangle (both sides).
inline bool RayTriangle(const hkvVec3& o, const hkvVec3& d, const Triangle& t, float& tHit, hkvVec3& normal) {
  const hkvVec3 e1 = t.b - t.a, e2 = t.c - t.a;
  const hkvVec3 p = d.cross(e2);
  const float det = e1.dot(p);
  if (!(std::fabs(det) > 1e-12f)) return false;
  const float inv = 1.0f / det;
  const hkvVec3 s = o - t.a;
  const float u = s.dot(p) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) return false;
  const hkvVec3 q = s.cross(e1);
  const float v = d.dot(q) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) return false;
  const float tt = e2.dot(q) * inv;
  if (!(tt >= 0.0f && tt <= 1.0f)) return false;
  tHit = tt;
  normal = e1.cross(e2);
  normal.normalizeIfNotZero();
  if (normal.dot(d) > 0.0f) normal = -normal;
  return true;
}

// Ray against a sphere: the smallest t in [0, 1]; 0 when the ray starts inside.
inline bool RaySphere(const hkvVec3& o, const hkvVec3& d, const hkvVec3& c, float r, float& tHit) {
  const hkvVec3 m = o - c;
  const float cc = m.dot(m) - r * r;
  if (cc <= 0.0f) {
    tHit = 0.0f;
    return true;
  }
  const float a = d.dot(d), b = m.dot(d);
  if (!(a > 0.0f) || b > 0.0f) return false;
  const float disc = b * b - a * cc;
  if (!(disc >= 0.0f)) return false;
  const float t = (-b - std::sqrt(disc)) / a;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  tHit = t;
  return true;
}

// Ray against a vertical capsule.
inline bool RayCapsule(const hkvVec3& o, const hkvVec3& d, const Capsule& c, float& tHit, hkvVec3& normal) {
  bool found = false;
  float best = 2.0f;
  // The side: the infinite cylinder, then the z range of the segment.
  const float ox = o.x - c.x, oy = o.y - c.y;
  const float a = d.x * d.x + d.y * d.y;
  const float cc = ox * ox + oy * oy - c.r * c.r;
  if (cc <= 0.0f && o.z >= c.z0 && o.z <= c.z1) {
    tHit = 0.0f;
    normal.set(0.0f, 0.0f, 0.0f);
    return true;
  }
  if (a > 1e-12f) {
    const float b = ox * d.x + oy * d.y;
    const float disc = b * b - a * cc;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / a;
      const float z = o.z + d.z * t;
      if (t >= 0.0f && t <= 1.0f && z >= c.z0 && z <= c.z1) {
        best = t;
        found = true;
      }
    }
  }
  float t;
  if (RaySphere(o, d, hkvVec3(c.x, c.y, c.z0), c.r, t) && t < best) {
    best = t;
    found = true;
  }
  if (RaySphere(o, d, hkvVec3(c.x, c.y, c.z1), c.r, t) && t < best) {
    best = t;
    found = true;
  }
  if (!found) return false;
  tHit = best;
  const hkvVec3 p = o + d * best;
  const float zc = hkvMath::clamp(p.z, c.z0, c.z1);
  normal = p - hkvVec3(c.x, c.y, zc);
  normal.normalizeIfNotZero();
  return true;
}

}  // namespace vHavokGeometry
