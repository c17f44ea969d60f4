// Attack areas and hit tests: whether a ring sector, box or circle hits the
// character through its hit cylinder and its hit spheres (and which body part),
// the 2D overlap primitives, distance tests between two characters, the
// hit-state queries and the relation test of attack targets.
//
// Every test is written so that a value that is not a number answers "miss".
#include <algorithm>
#include <cmath>

#include "Characters/CMover.h"
#include "Characters/tagATTACK_AREA.h"
#include "Plugin/CDebugLog.h"

namespace {
float HorizontalDistance(const hkvVec3& a, const hkvVec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// v turned about the up axis by degrees.
hkvVec3 TurnYaw(const hkvVec3& v, float degrees) {
  hkvMat3 r;
  r.setFromEulerAngles(0.0f, 0.0f, degrees);
  return r * v;
}

// Where a point lies relative to a sector's axis: the cosine of its angle to the
// axis and the angle in degrees. A point on the centre lies on the axis.
void AxisAngle(const hkvVec3& p, const hkvVec3& centre, const hkvVec3& dir, float d, float& c, float& theta) {
  c = d > 0.0f ? ((p.x - centre.x) * dir.x + (p.y - centre.y) * dir.y) / d : 1.0f;
  theta = hkvMath::Rad2Deg(std::acos(hkvMath::clamp(c, -1.0f, 1.0f)));
}
}  // namespace

unsigned char CMover::IsAttackDecision(tagATTACK_AREA* area) {
  if (!area) return 1;
  const hkvVec3 p = GetPosition();
  const float h = m_fHitCylinderHeight, r = m_fHitCylinderRadius;
  const bool hasSpheres = !m_HitCollisions.empty();

  // 1. The height band.
  bool cylinder = true;
  if (!(p.z <= area->fTopZ) || !(area->fBottomZ <= p.z + h)) {
    if (!hasSpheres) return 1;
    cylinder = false;
  }

  // 2. and 3. The part and the sector's edge segments.
  area->byHitPart = 0;
  float best = 1e9f;
  bool hit = false;
  hkvVec3 centre(area->fCenterX, area->fCenterY, area->fCenterZ);
  const hkvVec3 dir(area->fDirX, area->fDirY, 0.0f);
  hkvVec3 size(area->fBoxWidth, area->fBoxDepth, 0.0f);
  hkvVec3 edge[2][2];
  if (area->byShape == ATTACK_AREA_SECTOR) {
    const hkvVec3 e1 = TurnYaw(dir, -area->fHalfAngle), e2 = TurnYaw(dir, area->fHalfAngle);
    edge[0][0] = centre + e1 * area->fInnerRadius;
    edge[0][1] = centre + e1 * area->fOuterRadius;
    edge[1][0] = centre + e2 * area->fInnerRadius;
    edge[1][1] = centre + e2 * area->fOuterRadius;
  }
  auto crossesEdge = [&](hkvVec3& at, float radius) {
    return CollisionShereToLine(at, radius, edge[0][0], edge[0][1]) || CollisionShereToLine(at, radius, edge[1][0], edge[1][1]);
  };
  auto inRing = [&](float d, float radius) { return area->fInnerRadius - radius <= d && d <= area->fOuterRadius + radius; };

  // 4. The hit cylinder.
  if (cylinder && r > 0.0f) {
    hkvVec3 at = p;
    const float d = HorizontalDistance(p, centre);
    bool cylinderHit = false;
    switch (area->byShape) {
      case ATTACK_AREA_CIRCLE: cylinderHit = d <= area->fOuterRadius + r; break;
      case ATTACK_AREA_BOX: cylinderHit = CollisionCylinderToBox(at, r, centre, size, area->fBoxYaw) != 0; break;
      case ATTACK_AREA_SECTOR:
        if (inRing(d, r)) {
          if (area->fHalfAngle >= 180.0f) {
            cylinderHit = true;
          } else {
            float c, theta;
            AxisAngle(p, centre, dir, d, c, theta);
            cylinderHit = area->fHalfAngle >= theta || c > 1.0f || crossesEdge(at, r);
          }
        }
        break;
      default: break;
    }
    if (cylinderHit) {
      hit = true;
      best = d;
    }
  }

  // 5. The hit spheres, in the order they were registered. The bone override (a call
  // out) may register spheres (tested from the next test on) or clear them: each sphere
  // is read before its bone is asked for, and after the answer only what was read counts.
  if (hasSpheres) {
    const CallOut callOut(this);
    m_HitCollisions.ForEach([&](tagHIT_COLLISION* sphere) {
      if (sphere->iBoneFound != 0) return;
      const float rad = sphere->fRadius;
      const uint8_t part = sphere->byPart;
      hkvVec3 q;
      if (!GetBoneWorldPosition(sphere->sBoneName, q)) return;
      if (!(q.z - rad <= area->fTopZ) || !(area->fBottomZ <= q.z + rad)) return;
      const float d2 = HorizontalDistance(q, centre);
      const float d3 = q.getDistanceTo(centre);
      switch (area->byShape) {
        case ATTACK_AREA_CIRCLE:
          if (d3 <= area->fOuterRadius + rad) {
            hit = true;
            if (d3 < best) {
              best = d3;
              area->byHitPart = part;
            }
          }
          break;
        case ATTACK_AREA_BOX:
          if (CollisionCylinderToBox(q, rad, centre, size, area->fBoxYaw)) {
            hit = true;
            if (best > d3) {
              best = d3;
              area->byHitPart = part;
            }
          }
          break;
        case ATTACK_AREA_SECTOR: {
          if (!inRing(d2, rad)) break;
          if (area->fHalfAngle >= 180.0f) {
            hit = true;
            if (best > d2) {
              best = d2;
              area->byHitPart = part;
            }
          }
          float c, theta;
          AxisAngle(q, centre, dir, d2, c, theta);
          if (area->fHalfAngle >= theta || c > 1.0f) {
            hit = true;
            if (best > d2) {
              best = d2;
              area->byHitPart = part;
            }
          } else if (crossesEdge(q, rad)) {
            // Through an edge: the part is taken whatever the distance.
            hit = true;
            area->byHitPart = part;
          }
          break;
        }
        default: break;
      }
    });
  }
  return hit ? 0 : 1;
}

unsigned char CMover::IsAttackHeight(tagATTACK_AREA* area, hkvVec3& position, int& inside) {
  if (!area) return 1;
  const bool hasSpheres = !m_HitCollisions.empty();
  if (!(position.z <= area->fTopZ)) {
    if (!hasSpheres) return 1;
    inside = 0;
  }
  if (!(area->fBottomZ <= position.z + m_fHitCylinderHeight)) {
    if (!hasSpheres) return 1;
    inside = 0;
  }
  return 0;
}

void CMover::RegisterHitCollision(VString bone, float radius, int part, hkvVec3 offset) {
  if (!std::isfinite(radius) || !offset.isValid()) {
    CDebugLog::GetInstance()->ShowLog(0, "RegisterHitCollision>> Radius or offset is not a number (%s, %s)", GetName(), bone.AsChar());
    return;
  }
  tagHIT_COLLISION sphere;
  sphere.sBoneName = bone;
  sphere.iBoneFound = GetBoneIndex(bone) != -1 ? 0 : -1;
  sphere.fRadius = radius;
  sphere.byPart = (uint8_t)part;
  sphere.vOffset = offset;
  m_HitCollisions.Add(new tagHIT_COLLISION(sphere));
}

// ---------------------------------------------------------------- 2D primitives

int CMover::CollisionCylinderToBox(hkvVec3& position, float radius, hkvVec3& centre, hkvVec3& size, float yaw) {
  hkvVec3 local = TurnYaw(hkvVec3(position.x - centre.x, position.y - centre.y, 0.0f), -yaw);
  hkvVec3 minimum(-size.x * 0.5f, -size.y * 0.5f, 0.0f), maximum(size.x * 0.5f, size.y * 0.5f, 0.0f);
  return IsInRectCircle(minimum, maximum, local, radius);
}

int CMover::IsInRectCircle(hkvVec3& minimum, hkvVec3& maximum, hkvVec3& point, float radius) {
  const float x = point.x, y = point.y, r = radius;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || !std::isfinite(minimum.x) || !std::isfinite(minimum.y) ||
      !std::isfinite(maximum.x) || !std::isfinite(maximum.y))
    return 0;
  // Within the rectangle's band along y and reaching into its x range.
  if (x + r >= minimum.x && y - r >= minimum.y && maximum.x >= x - r && maximum.y >= y + r) return 1;
  // Within its band along x and reaching into its y range.
  if (x - r >= minimum.x && y + r >= minimum.y && maximum.x >= x + r && maximum.y >= y - r) return 1;
  // The nearest corner within the radius.
  float nearest = 3.4028235e38f;
  for (const float cx : {minimum.x, maximum.x})
    for (const float cy : {minimum.y, maximum.y}) nearest = std::min(nearest, (x - cx) * (x - cx) + (y - cy) * (y - cy));
  if (nearest <= r * r) return 1;
  // A circle whose centre stands inside meets the rectangle, however near a corner.
  return x >= minimum.x && x <= maximum.x && y >= minimum.y && y <= maximum.y ? 1 : 0;
}

int CMover::FindLineCircleIntersections(float cx, float cy, float r, float ax, float ay, float bx, float by) {
  const double dx = (double)bx - ax, dy = (double)by - ay;
  const double A = dx * dx + dy * dy;
  if (!(A > 1e-7)) return 0;
  const double B = 2.0 * (dx * ((double)ax - cx) + dy * ((double)ay - cy));
  const double C = ((double)ax - cx) * ((double)ax - cx) + ((double)ay - cy) * ((double)ay - cy) - (double)r * r;
  const double D = B * B - 4.0 * A * C;
  if (!(D >= 0.0)) return 0;
  if (D == 0.0) {
    const double t = -B / (2.0 * A);
    return t > 0.0 && t < 1.0 ? 1 : 0;
  }
  const double t1 = (-B - std::sqrt(D)) / (2.0 * A);
  if (t1 > 0.0 && t1 < 1.0) return 1;
  const double t2 = (-B + std::sqrt(D)) / (2.0 * A);
  if (t2 > 0.0 && t2 < 1.0) return 2;
  return -1;
}

int CMover::CollisionShereToLine(hkvVec3& centre, float radius, hkvVec3& a, hkvVec3& b) {
  return FindLineCircleIntersections(centre.x, centre.y, radius, a.x, a.y, b.x, b.y) > 0 ? 1 : 0;
}

void CMover::GetAttackBounding(hkvVec3& minimum, hkvVec3& maximum, hkvAlignedBBox& box) {
  const hkvMat3& rotation = GetRotationMatrix();
  const hkvVec3& scaling = GetScaling();
  for (int i = 0; i < 8; ++i) {
    const hkvVec3 corner((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y, (i & 4) ? maximum.z : minimum.z);
    box.expandToInclude(GetPosition() + rotation * hkvVec3(corner.x * scaling.x, corner.y * scaling.y, corner.z * scaling.z));
  }
}

// ---------------------------------------------------------------- two characters

int CMover::IsInside(CMover* other) {
  if (!other) return 0;
  return HorizontalDistance(GetPosition(), other->GetPosition()) <= other->m_fCapsuleRadius * 0.5f + m_fCapsuleRadius * 2.0f ? 1 : 0;
}

float CMover::IsCollision(CMover* other, float extra) {
  if (!other || other->GetCollisionLayer() == 20) return 0.0f;
  const float d = HorizontalDistance(GetPosition(), other->GetPosition());
  const float s = other->m_fCapsuleRadius + m_fCapsuleRadius + extra;
  return s >= d ? s - d : 0.0f;
}

int CMover::IsHitAngle(CMover* attacker, float angle) {
  if (!attacker || attacker->GetCollisionLayer() == 20) return 0;
  const float yaw = GetYawFromVector(attacker->GetPosition() - GetPosition());
  return yaw > 0.0f && angle > yaw ? 1 : 0;
}

// ---------------------------------------------------------------- hit states

namespace {
bool InRange(int m, int lo, int hi) { return m >= lo && m <= hi; }
}  // namespace

int CMover::IsHit() { return InRange(m_sMotionClass, 15, 23) ? 1 : 0; }

int CMover::IsGeneralHit() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 4 ? 1 : 0;
  return InRange(m_sMotionClass, 15, 17) ? 1 : 0;
}

int CMover::IsFlyHit() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 4 ? 1 : 0;
  return InRange(m_sMotionClass, 18, 21) ? 1 : 0;
}

int CMover::IsKnockDown() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 3 ? 1 : 0;
  return InRange(m_sMotionClass, 18, 21) ? 1 : 0;
}

int CMover::IsHitDown() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 3 ? 1 : 0;
  if (InRange(m_sMotionClass, 18, 21)) {
    if (InRange(m_sHitStatus, 1, 3)) return 1;
    return m_iLanded && m_sHitStatus != 0 && m_sHitStatus != 5 ? 1 : 0;
  }
  return m_sMotionClass == 13 ? 1 : 0;
}

int CMover::IsCounterAttackHit() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 4 ? 1 : 0;
  if (IsHitDown()) return 0;
  return InRange(m_sMotionClass, 17, 21) || m_sMotionClass == 23 ? 1 : 0;
}

int CMover::IsCantMoveHit() { return InRange(m_sMotionClass, 17, 22) ? 1 : 0; }

int CMover::IsDashMotion() { return InRange(m_sMotionClass, 32, 34) ? 1 : 0; }

int CMover::IsDashing() {
  if (m_fForcedHitTime > 0.0f) return m_iForcedHitKind == 2 ? 1 : 0;
  return IsStatus(0x800);
}

// ---------------------------------------------------------------- relations

int CMover::CheckReactionTarget(int type, CMover* other, bool forChain) {
  const CallOut callOut(this);
  const bool self = other == this;
  auto enemy = [&]() { return forChain ? IsEnemyForChain(other) : IsEnemy(other); };
  auto friendly = [&]() { return forChain ? IsFriendForChain(other) : IsFriend(other); };
  // Whether the other character is an interaction object, else whether this one is.
  auto interaction = [&]() {
    const int other_ = CheckMonsterInteractObject(other);
    return other_ != 0 ? other_ : CheckMonsterInteractObject(this);
  };
  switch (type) {
    case 1: return self ? 1 : 0;
    case 2: return self ? 1 : friendly();
    case 3:
      if (self) return 0;
      if (enemy()) return 1;
      return IsParty(other) ? 1 : 0;
    case 4: return self ? 0 : 1;
    case 5: return 1;
    case 6: return self ? 0 : friendly();
    case 7: return self ? 1 : interaction();
    case 8: return self ? 0 : interaction();
    default: return 1;
  }
}
