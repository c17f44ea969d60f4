// GameProjectile: the status check over the managed characters and the walls,
// character hits, wall hits, steering toward a target and the target search.
#include <cmath>

#include "Base/VDispatch.h"
#include "Characters/CMover.h"
#include "Characters/tagATTACK_AREA.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Effects/GameProjectile.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/Vision.h"

namespace {
// The status check's vertical cylinder around the projectile.
tagATTACK_AREA CylinderAround(const hkvVec3& p, float radius) {
  // The cylinder reaches as far up and down as it does sideways: at z 250 with radius 100 it spans
  // 150 to 350. An inner radius of 0 leaves no hole in the middle.
  tagATTACK_AREA area;
  area.byShape = ATTACK_AREA_CIRCLE;
  area.fCenterX = p.x;
  area.fCenterY = p.y;
  area.fCenterZ = p.z;
  area.fInnerRadius = 0.0f;
  area.fOuterRadius = radius;
  area.fTopZ = p.z + radius;
  area.fBottomZ = p.z - radius;
  return area;
}
}  // namespace

// The caller must pass a non-null owner; the candidate may be null. The tests call the characters'
// overrides, which may reset the projectile, so the loops compare GetResetCount before they use
// the answer.
bool GameProjectile::IsLiveCandidate(CMover* owner, CMover* candidate, bool askDamaged) const {
  if (!candidate || candidate->IsDisposing() || !(candidate->GetHP() > 0)) return false;
  if (askDamaged && !candidate->IsCanDamagedMonster()) return false;
  return owner->CheckReactionTarget(m_byFaction, candidate, false) != 0;
}

bool GameProjectile::TestWall(bool ignoreGroundFailure) {
  CMover* owner = GetOwnerMover();
  if (!owner || IsEnded()) return false;
  const VCallOutScope<GameProjectile> callsOut(this);  // the owner's navigation height, then the wall hit
  const hkvVec3 position = GetPosition();
  hkvVec3 probe = position;
  const bool ground = CMover::GetHeight(probe, GROUND_PROBE, nullptr, GROUND_PROBE_ABOVE);
  const bool above = ground && probe.z > position.z + WALL_STEP;
  // Ground counts as a wall only when it lies more than WALL_STEP above the projectile: at z 100,
  // ground at 115 is passed over and ground at 125 is a hit. Finding no ground is a hit too,
  // unless the caller asked to ignore that.
  if (!(above || (!ground && !ignoreGroundFailure))) return false;
  hkvVec3 copy = position;
  const bool navigation = owner->GetNaviHeight(copy, GROUND_PROBE);
  HitWall(copy, !navigation);
  return true;
}

void GameProjectile::ThinkProjectileStatus(bool /*lifeEnded*/) {
  // The characters' overrides and the hits' messages run inside: a call out, also when the
  // host calls the check itself (the characters picked stay until the check is over).
  const VCallOutScope<GameProjectile> callsOut(this);
  CMover* owner = GetOwnerMover();
  if (!owner || IsEnded()) return;
  // These collision types never test characters, and for them missing ground is no wall.
  if (m_sCollisionType == COLLISION_GEOMETRY || m_sCollisionType == COLLISION_GEOMETRY_2) {
    TestWall(true);
    return;
  }
  const hkvVec3 position = GetPosition();
  tagATTACK_AREA area = CylinderAround(position, m_fRadius);

  // The five nearest characters, nearest first.
  struct Near {
    float fDistance;
    CMover* pMover;
  } nearest[NEAREST_COUNT];
  // Empty slots hold the limit itself, so a character at 5000 or farther never enters the list.
  for (Near& n : nearest) n = {CANDIDATE_LIMIT, nullptr};

  // A hit's messages reach the host: its handler may let characters go (the
  // manager's list closes up) or reset the projectile, which ends the check; so may
  // the characters' overrides.
  const uint32_t generation = GetResetCount();
  auto reset = [&] { return GetResetCount() != generation; };
  bool done = false;
  IndexHitIds();
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    const bool live = IsLiveCandidate(owner, m, false);
    // The reset is tested before the answer is used, since after one the owner, position and area
    // gathered above no longer describe this flight.
    if (reset()) return;
    if (!live) continue;
    const uint32_t id = m->GetID();
    if (IsHitId(id)) continue;
    if (done) {
      AddHitId(id);
      continue;
    }
    if (m_bPierce) {
      // IsAttackDecision returns 0 for a character inside the area. The hit part is read from the
      // same area afterwards, so the call has to come before ProcessHitMover.
      const bool inside = m->IsAttackDecision(&area) == 0;
      if (reset()) return;
      if (inside) {
        const bool canHit = m->IsCanHit(m_byHitType, 0);
        if (reset()) return;
        if (canHit) {
          ProcessHitMover(m, position, area.byHitPart);
          if (GetResetCount() != generation) return;
        } else if (m_fTargetInterval > 0.0f) {
          m_fTargetInterval = m_fTurnRate = 0.0f;
          return;
        }
      }
      // The hit that stopped the piercing may have ended the projectile: the
      // rest of the walk only records the characters it passes.
      if (!m_bPierce) done = true;
      continue;
    }
    const float d = position.getDistanceTo(m->GetPosition());
    // Insertion into a sorted list of five. With distances 100, 300, 600, 700, 900 and a new 400,
    // the 900 drops out, 700 and 600 move down one place and 400 lands at index 2.
    if (!(d < nearest[NEAREST_COUNT - 1].fDistance)) continue;
    int at = NEAREST_COUNT - 1;
    while (at > 0 && d < nearest[at - 1].fDistance) {
      nearest[at] = nearest[at - 1];
      --at;
    }
    nearest[at] = {d, m};
  }

  bool hit = false;
  // A shot that stopped piercing during the walk also gets here, but finds the list empty: the
  // piercing branch never fills it, and once done is set the walk only records ids. So it does not
  // hit a second character.
  if (!m_bPierce) {
    for (const Near& n : nearest) {
      CMover* m = n.pMover;
      // The overrides and messages run since the walk may have begun a character's disposal, so it
      // is tested again.
      if (!m || m->IsDisposing()) continue;
      const bool outside = m->IsAttackDecision(&area) != 0;
      if (reset()) return;
      if (outside) continue;
      const bool canHit = m->IsCanHit(m_byHitType, 0);
      if (reset()) return;
      if (canHit) {
        ProcessHitMover(m, position, area.byHitPart);
        hit = true;
        break;
      }
      if (m_fTargetInterval > 0.0f) {
        m_fTargetInterval = m_fTurnRate = 0.0f;
        return;
      }
    }
  }
  if (IsEnded() || GetResetCount() != generation) return;
  // A shot with a status interval reports to its owner even when it struck nobody, with its own
  // position and no hit part. In the editor the check stops here, before the wall test.
  if (!hit && m_fStatusInterval > 0.0f) {
    if (Vision::Editor.IsInEditor()) return;
    DRExplodeInfo_t info;
    info.vPosition = position;
    info.byPiercing = m_bPierce ? 1 : 0;
    SendExplodeToOwner(info);
  }
  // Unlike the geometry types above, missing ground counts as a wall here.
  TestWall(false);
}

void GameProjectile::ProcessHitMover(CMover* mover, hkvVec3 hitPosition, unsigned char hitPart) {
  if (!mover || IsEnded()) return;
  // While the target interval runs in hit mode 1, characters other than the target are passed
  // through.
  if (m_fTargetInterval > 0.0f && m_sHitMode == 1 && m_pTarget.Get() != mover) return;
  // A sticking shot only attaches: it uses up no pierce and raises no collision.
  if (m_sHitMode != 0) {
    if (!m_bNoAttach) SetAttachInfo(mover, "Fx_Middle");
    return;
  }
  if (m_bPierce) {
    AddHitId(mover->GetID());
    // The count includes this hit. With a maximum of 2 and no ids yet, the first two hits leave it
    // piercing and the third (3 > 2) stops it; with 0 the first hit does. The report below
    // therefore already carries byPiercing 0 for the hit that used up the last pierce.
    if ((int64_t)m_HitIds.size() > (int64_t)m_iMaxPierceCount) m_bPierce = false;
  }
  if (m_fStatusInterval > 0.0f) {
    if (Vision::Editor.IsInEditor()) return;
    DRExplodeInfo_t info;
    info.vPosition = hitPosition;
    info.vDirection = m_vVelocity;
    info.byPiercing = m_bPierce ? 1 : 0;
    info.byHitPart = hitPart;
    SendExplodeToOwner(info);
    return;
  }
  if (m_iNoCollision == 1) return;
  DRCollideInfo_t c;
  c.iKind = DRCollideInfo_t::KIND_CHARACTER;
  c.pObject = mover;
  c.pHitObject = mover;
  c.pSource = this;
  c.vPosition = hitPosition;
  // The normal points from the character's position toward the projectile.
  c.vNormal = (GetPosition() - mover->GetPosition()).getNormalized();
  c.fSpeed = m_vInitVelocity.getLength();
  c.byHitPart = hitPart;
  OnCollision(&c);
}

// Differs from TestWall in what decides: outside the editor a failed navigation lookup is a hit by
// itself, whatever the ground probe found, while in the editor only ground above the projectile
// counts.
bool GameProjectile::IsHitWall() {
  CMover* owner = GetOwnerMover();
  if (m_iNoCollision == 1 || !owner || IsEnded()) return false;
  const VCallOutScope<GameProjectile> callsOut(this);  // the owner's navigation height, then the wall hit
  const hkvVec3 position = GetPosition();
  hkvVec3 probe = position;
  const bool ground = CMover::GetHeight(probe, GROUND_PROBE, nullptr, GROUND_PROBE_ABOVE);
  const bool above = ground && probe.z > position.z + WALL_STEP;
  hkvVec3 copy = position;
  const bool navigation = owner->GetNaviHeight(copy, GROUND_PROBE);
  if (Vision::Editor.IsInEditor()) {
    if (!above) return false;
    HitWall(copy, !navigation);
    return true;
  }
  if (!navigation) {
    HitWall(copy, true);
    return true;
  }
  if (above) {
    HitWall(copy, false);
    return true;
  }
  return false;
}

void GameProjectile::HitWall(hkvVec3& position, bool offWalkable) {
  if (IsEnded()) return;
  const VCallOutScope<GameProjectile> callsOut(this);  // the collision may be a host's override
  if (m_sHitMode != 0) {
    // It sticks where it is until its life ends.
    if (!m_bNoAttach) SetAttachInfo(nullptr, "");
    return;
  }
  // A wall ends piercing whatever is left of the count. It is cleared before the collision because
  // OnExplode ends and removes only a projectile that no longer pierces.
  m_bPierce = false;
  DRCollideInfo_t c;
  c.iKind = DRCollideInfo_t::KIND_WALL;
  c.vPosition = position;
  c.vNormal.set(0.0f, 0.0f, 1.0f);
  c.fSpeed = m_vVelocity.getLength();
  c.byOffWalkable = offWalkable ? 1 : 0;
  OnCollision(&c);
  // The collision may already have ended the projectile or lost its owner; then nothing more is
  // done here.
  if (!m_pOwner.Get() || IsEnded()) return;
  DisposeFlightEffect();
  EndAndRemove();
}

// ---------------------------------------------------------------- steering and the target search

void GameProjectile::OnUpdateToTarget(float maxAngle) {
  const VCallOutScope<GameProjectile> callsOut(this);  // the candidates' overrides, the target search and the turn
  // FindTarget leaves m_pTarget alone when it may not search yet or finds nobody, so the shot goes
  // on steering at its former target as long as that exists.
  if (!m_pTarget.Get() || !CheckCorrectTarget()) FindTarget();
  VisObject3D_cl* target = m_pTarget.Get();
  if (!target) return;
  hkvVec3 aim = target->GetPosition();
  // Characters are aimed at half their capsule height above their position, other objects at their
  // position. A level shot skips this, as its direction loses its z below.
  if (!m_bKeepLevel)
    if (CMover* mover = vdynamic_cast<CMover>(target)) aim.z += mover->GetHavokCapsuleHeight() * 0.5f;
  hkvVec3 dir = TurnToward(m_vVelocity.getNormalized(), (aim - GetPosition()).getNormalized(), maxAngle);
  if (m_bKeepLevel) dir.z = 0.0f;
  SetDirection(dir);
  // The speed comes from the initial velocity, not the current one, so a change of length in one
  // turn does not carry over into the next.
  m_vVelocity = dir * m_vInitVelocity.getLength();
  // MessageFunction hands this velocity to the rigid body, which would otherwise keep flying the
  // old course.
  Send(this, MSG_SET_VELOCITY, (intptr_t)&m_vVelocity, 0);
}

// Stricter than the hit test: the target must also pass IsCanDamagedMonster. A target that is no
// character fails, as the cast gives null.
bool GameProjectile::CheckCorrectTarget() {
  const VCallOutScope<GameProjectile> callsOut(this);  // the characters' overrides
  CMover* owner = GetOwnerMover();
  CMover* target = vdynamic_cast<CMover>(m_pTarget.Get());
  if (!m_pTarget.Get() || !owner || m_sCollisionType == COLLISION_GEOMETRY || m_sCollisionType == COLLISION_GEOMETRY_2) return false;
  return IsLiveCandidate(owner, target, true);
}

void GameProjectile::FindTarget() {
  if (!m_bFindTarget || m_fFindTargetDelay > 0.0f) return;
  CMover* owner = GetOwnerMover();
  if (!owner || m_sCollisionType == COLLISION_GEOMETRY || m_sCollisionType == COLLISION_GEOMETRY_2) return;
  const VCallOutScope<GameProjectile> callsOut(this);  // the characters' overrides
  float bestValue = GetPriorityValue(m_byTargetPriority);
  float bestDistance = SEARCH_LIMIT;
  CMover* best = nullptr;
  const hkvVec3 position = GetPosition();
  // The characters' overrides may reset the projectile: the search ends there, and the
  // reset projectile takes no target and no delay of it.
  const uint32_t generation = GetResetCount();
  const unsigned char priority = m_byTargetPriority;
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    const bool live = IsLiveCandidate(owner, m, true);
    if (GetResetCount() != generation) return;
    if (!live) continue;
    // Distance is horizontal only; height plays no part in the choice.
    const float dx = m->GetPosition().x - position.x, dy = m->GetPosition().y - position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const unsigned char r = CheckPriority(priority, m, bestValue);
    if (GetResetCount() != generation) return;
    // A better HP ratio (1) wins at any distance, no ranking (0) or a tie (2) goes to the nearer
    // one, and 3 loses. Seeking the lowest HP: 50% at 300 gives way to 50% at 200, and both to 30%
    // at 900, whose distance is then the one later ties must beat.
    if (r == 1 || ((r == 0 || r == 2) && distance < bestDistance)) {
      best = m;
      bestDistance = distance;
    }
  }
  if (best) m_pTarget = best;
  // The delay starts whether or not a target was found, which keeps a shot without candidates from
  // walking all characters on every call.
  m_fFindTargetDelay = RESEARCH_DELAY;
}

// The start values lie far outside the range of HP ratios, so the first ranked candidate always
// replaces them.
float GameProjectile::GetPriorityValue(unsigned char priority) {
  if (priority == PRIORITY_LOWEST_HP) return 10000000.0f;
  if (priority == PRIORITY_HIGHEST_HP) return -10000000.0f;
  return 0.0f;
}

unsigned char GameProjectile::CheckPriority(unsigned char priority, VisBaseEntity_cl* entity, float& best) {
  CMover* mover = vdynamic_cast<CMover>(entity);
  if (priority == PRIORITY_NEAREST || !mover) return 0;
  // An unknown priority rejects every character, so the search then picks none.
  if (priority != PRIORITY_LOWEST_HP && priority != PRIORITY_HIGHEST_HP) return 3;
  const int64_t maxHp = mover->GetMaxHP();
  // A maximum of 0 gives ratio 0 instead of a division by zero.
  const float ratio = (float)(maxHp != 0 ? (double)mover->GetHP() / (double)maxHp : 0.0);
  if (ratio == best) return 2;
  if ((priority == PRIORITY_LOWEST_HP && ratio < best) || (priority == PRIORITY_HIGHEST_HP && ratio > best)) {
    best = ratio;
    return 1;
  }
  return 3;
}

// Measures from the stretch flown since m_vLastPos, not just the present point, so a character
// passed between two positions still counts as near. Without an entity, closest is left untouched.
float GameProjectile::CheckDistanceToEntity(VisBaseEntity_cl* entity, hkvVec3& closest) {
  if (!entity) return NO_LIMIT;
  return DistanceToSegment(closest, m_vLastPos, GetPosition(), entity->GetPosition());
}
