// ChainLightning: the frame, the target searches, the hits at the link heads, the
// straight link and the explosion test the owner runs.
#include <cmath>

#include "Base/VDispatch.h"
#include "Base/hkvEulerUtil.h"
#include "Characters/CMover.h"
#include "Effects/ChainLightning.h"
#include "Effects/ContinuityObject.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Effects/VEffectTargets.h"
#include "Effects/VParticleEffectUtil.h"
#include "Effects/VProjectileEffects.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/VisMath_cl.h"
#include "Vision/Vision.h"

namespace {
constexpr float BOX_TOLERANCE = 1e-5f;

// The rotation about the vertical axis by a yaw in degrees.
hkvMat3 YawMatrix(float yawDegrees) {
  hkvMat3 m;
  hkvEulerUtil::ConvertEulerToMat3_Rad(0.0f, 0.0f, hkvMath::Deg2Rad(yawDegrees), m);
  return m;
}

hkvVec3 Normalized(hkvVec3 v) {
  if (v.isValid() && !v.isZero(VChainBase_cl::NORMALIZE_TOLERANCE)) v.normalize();
  return v;
}

float HorizontalDistance(const hkvVec3& a, const hkvVec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The nearest characters below the search limit, nearest first, in a fixed array.
// A candidate as far as one already kept is dropped: the first met stays.
struct NearestCandidates {
  float fDistance[ChainLightning::NEAREST_COUNT];
  CMover* pMover[ChainLightning::NEAREST_COUNT];
  int iCount = 0;

  void Offer(CMover* mover, float distance) {
    if (!(distance < ChainLightning::SEARCH_LIMIT)) return;  // also NaN
    for (int i = 0; i < iCount; ++i)
      if (distance == fDistance[i]) return;
    int at = iCount;
    while (at > 0 && distance < fDistance[at - 1]) --at;
    if (at >= ChainLightning::NEAREST_COUNT) return;
    const int last = iCount < ChainLightning::NEAREST_COUNT ? iCount : ChainLightning::NEAREST_COUNT - 1;
    for (int i = last; i > at; --i) {
      fDistance[i] = fDistance[i - 1];
      pMover[i] = pMover[i - 1];
    }
    fDistance[at] = distance;
    pMover[at] = mover;
    if (iCount < ChainLightning::NEAREST_COUNT) ++iCount;
  }
};

// The living characters the owner reacts to, other than itself and those of the
// excluded list, kept by their horizontal distance from the point.
void GatherCandidates(CMover* owner, int reactionType, const VisEntityCollection_cl& excluded, const hkvVec3& from,
                      NearestCandidates& out) {
  // The characters' overrides run on the way: the walk survives what they do to the list.
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    if (!m || m == owner || m->IsDisposing() || !(m->GetHP() > 0)) continue;
    if (!owner->CheckReactionTarget(reactionType, m, true)) continue;
    if (excluded.Contains(m)) continue;
    out.Offer(m, HorizontalDistance(m->GetPosition(), from));
  }
}
}  // namespace

// ---------------------------------------------------------------- areas

namespace {
// An attack area of the shape at the centre; the fields not given stay 0.
struct AreaValues {
  uint8_t shape;
  hkvVec3 centre;
  float dirX = 0.0f, dirY = 0.0f, boxYaw = 0.0f;
  float inner = 0.0f, outer = 0.0f, halfAngle = 0.0f;
  float top = 0.0f, bottom = 0.0f, width = 0.0f, depth = 0.0f;
};
tagATTACK_AREA MakeArea(const AreaValues& v) {
  tagATTACK_AREA a;
  a.byShape = v.shape;
  a.fCenterX = v.centre.x;
  a.fCenterY = v.centre.y;
  a.fCenterZ = v.centre.z;
  a.fDirX = v.dirX;
  a.fDirY = v.dirY;
  a.fBoxYaw = v.boxYaw;
  a.fInnerRadius = v.inner;
  a.fOuterRadius = v.outer;
  a.fHalfAngle = v.halfAngle;
  a.fTopZ = v.top;
  a.fBottomZ = v.bottom;
  a.fBoxWidth = v.width;
  a.fBoxDepth = v.depth;
  return a;
}
}  // namespace

tagATTACK_AREA ChainLightning::MakeFirstSearchArea(CMover* reference) {
  const VCallOutScope<ChainLightning> callsOut(this);  // the reference's moving yaw is its override
  const float yaw = reference->GetMovingYaw();
  if (!m_pTrigger) return tagATTACK_AREA();
  const AttackJudgmentTrigger& t = *m_pTrigger;
  const hkvMat3 r = YawMatrix(yaw);
  const hkvVec3& p = reference->GetPosition();
  const hkvVec3 forward = r * hkvVec3(0.0f, -1.0f, 0.0f);
  const float bottom = p.z + t.m_vOffset.z;
  return MakeArea({(uint8_t)t.m_sShape, p + r * t.m_vOffset, forward.x, forward.y, yaw, t.m_fInnerRadius, t.m_fRadius,
                   t.m_fAngle * 0.5f, bottom + t.m_fHeight, bottom, t.m_fWidth, t.m_fDepth});
}

tagATTACK_AREA ChainLightning::MakeFollowUpSearchArea(CMover* reference) const {
  if (!m_pTrigger) return tagATTACK_AREA();
  const AttackJudgmentTrigger& t = *m_pTrigger;
  const hkvVec3& p = reference->GetPosition();
  return MakeArea({ATTACK_AREA_CIRCLE, p + t.m_vFollowOffset, 0.0f, 0.0f, 0.0f, t.m_fFollowInnerRadius, t.m_fFollowRadius,
                   t.m_fFollowAngle, p.z + t.m_fFollowRadius, p.z - t.m_fFollowRadius, t.m_fWidth, t.m_fDepth});
}

tagATTACK_AREA ChainLightning::MakeHeadHitArea(const hkvVec3& head) const {
  if (!m_pTrigger) return tagATTACK_AREA();
  const AttackJudgmentTrigger& t = *m_pTrigger;
  const float h = t.m_fHeadHitHalfHeight;
  return MakeArea({ATTACK_AREA_CIRCLE, head, 0.0f, 0.0f, 0.0f, 0.0f, h, 0.0f, head.z + h, head.z - h, t.m_fWidth, t.m_fDepth});
}

tagATTACK_AREA ChainLightning::MakeExplosionArea(const hkvVec3& /*position*/, float angle) const {
  if (!m_pTrigger) return tagATTACK_AREA();
  const AttackJudgmentTrigger& t = *m_pTrigger;
  const hkvMat3 m = VisMath_cl::GetRotationMatrix(angle, 0.0f, 0.0f);
  const hkvVec3 forward = m * hkvVec3(0.0f, -1.0f, 0.0f);
  const float bottom = GetPosition().z + t.m_vExplosionOffset.z;
  return MakeArea({ATTACK_AREA_SECTOR, GetPosition() + m * t.m_vExplosionOffset, forward.x, forward.y, angle, t.m_fExplosionInnerRadius,
                   t.m_fExplosionRadius, t.m_fExplosionAngle * 0.5f, bottom + t.m_fExplosionHeight, bottom, 0.0f, 0.0f});
}

// ---------------------------------------------------------------- positions

hkvVec3 ChainLightning::BonePoint(VisBaseEntity_cl* character, const VString& bone) {
  if (!character) return hkvVec3();
  CMover* m = vdynamic_cast<CMover>(character);
  if (!m) return character->GetPosition();
  const VCallOutScope<ChainLightning> callsOut(this);  // the character's bone lookup is its override
  hkvVec3 position;
  hkvQuat rotation;
  if (m->GetBoneWorldSpaceTransformation2(bone, position, rotation, false)) return position;
  return m->GetPosition() + hkvVec3(0.0f, 0.0f, m->GetHavokCapsuleHeight() * 0.5f);
}

hkvVec3 ChainLightning::GetMoverHitedPos(VisBaseEntity_cl* character) { return BonePoint(character, m_sEndBone); }

hkvVec3 ChainLightning::GetMoverStartPos(VisBaseEntity_cl* character) { return BonePoint(character, m_sStartBone); }

hkvVec3 ChainLightning::CalcStartPos(hkvVec3 position) {
  if (!m_pTrigger) return position;
  const VCallOutScope<ChainLightning> callsOut(this);  // the owner's yaw is its override
  CMover* owner = GetOwnerMover();
  const float yaw = owner ? owner->GetOrientationYaw() : 0.0f;
  // The override may have given the chain another trigger or taken it: read after it.
  if (!m_pTrigger) return position;
  const hkvVec3 o = m_pTrigger->m_vLinkStartOffset;
  return position + hkvVec3(-o.y, o.x, o.z) * YawMatrix(yaw - 90.0f);
}

// ---------------------------------------------------------------- targets

void ChainLightning::Fire(const hkvVec3& position, const hkvVec3& direction, VisBaseEntity_cl* owner) {
  // The links' making asks the owner's bone (its override) and moves what they carry (calls out).
  const VCallOutScope<ChainLightning> callsOut(this);
  VChainBase_cl::Fire(position, direction, owner);
  m_iHitCount = 0;
  if (m_spParticleFile) CreateAllParticleEffect();
  if (m_spLaserFile) {
    DisposeAllLaserEffect();
    CreateAllLaserEffect();
  }
  if (!m_sContinuityParticle.IsEmpty()) CreateAllContinuityObejct();
  const hkvVec3 head = GetPosition();
  m_Links.ForEach([&head](SChainEffect* link) { link->head = head; });
}

void ChainLightning::CheckTarget() {
  if (!m_bChainingOn || !m_pTrigger) return;
  const VCallOutScope<ChainLightning> callsOut(this);  // each search asks the characters' overrides
  // Read once the operation is open (its entry is a call out): the trigger may be taken there.
  // Its values are kept; the searches below look for the trigger again each.
  if (!m_bChainingOn || !m_pTrigger) return;
  const float links = m_pTrigger->m_fLinkCount;
  const int mode = m_pTrigger->m_iChainMode;
  if (!std::isfinite(links)) return;
  // Targets are added until the link count is reached.
  auto room = [&] { return links > (float)m_TargetedEntities.GetNumEntries(); };
  const int hits = m_iHitCount;
  switch (mode) {
    case 0:
      if (hits == m_TargetedEntities.GetNumEntries() && room()) CheckNextTarget();
      break;
    case 1:
      if (hits == m_TargetedEntities.GetNumEntries() && room()) CheckNextTarget();
      if (hits > 0 && room() && links > (float)hits)
        for (int i = hits; links > (float)i && room(); ++i) CheckNextTarget();
      break;
    case 2:
      if (room() && links > (float)hits)
        for (int i = hits; (float)i < links && room(); ++i) CheckNextTarget();
      break;
    default:
      break;
  }
}

void ChainLightning::CheckNextTarget() {
  // The characters' overrides run inside: a call out, also when the host calls it (the
  // reference and the candidates stay until the search is over).
  const VCallOutScope<ChainLightning> callsOut(this);
  CMover* owner = GetOwnerMover();
  if (!m_pTrigger || !owner) return;
  const int mode = m_pTrigger->m_iChainMode;
  const bool following = m_ChainedEntities.GetNumEntries() > 0;
  CMover* reference = owner;
  if (following && (mode == 0 || mode == 1)) {
    VisBaseEntity_cl* e = mode == 0 ? m_ChainedEntities.GetEntry(m_ChainedEntities.GetNumEntries() - 1) : m_ChainedEntities.GetEntry(0);
    if (CMover* m = vdynamic_cast<CMover>(e)) reference = m;
  }
  // The characters' overrides may reset the chain or give it another trigger: the values
  // are read first, and a reset ends the search.
  const int hitCheck = m_pTrigger->m_iHitCheck;
  const uint32_t resets = GetResetCount();
  NearestCandidates near;
  GatherCandidates(owner, m_pTrigger->m_iReactionTargetType, m_TargetedEntities, reference->GetPosition(), near);
  if (GetResetCount() != resets || !m_pTrigger) return;
  tagATTACK_AREA area = following ? MakeFollowUpSearchArea(reference) : MakeFirstSearchArea(reference);
  if (GetResetCount() != resets || !m_pTrigger) return;  // the reference's yaw override reset the chain or took its trigger
  for (int i = 0; i < near.iCount; ++i) {
    CMover* m = near.pMover[i];
    const bool hit = m->IsAttackDecision(&area) == 0 && m->IsCanHit(hitCheck, 0);
    if (GetResetCount() != resets) return;
    if (hit) {
      AddTarget(m);
      return;
    }
  }
}

void ChainLightning::ThinkChainStatus(int index) {
  // The characters' overrides and the hit's messages run inside (see CheckNextTarget).
  const VCallOutScope<ChainLightning> callsOut(this);
  CMover* owner = GetOwnerMover();
  SChainEffect* link = GetChainEffect(index);
  if (!m_pTrigger || !owner || !link || !((float)m_iHitCount < m_pTrigger->m_fLinkCount)) return;
  // The characters' overrides may reset the chain, give it another trigger or release its
  // links: the values are read first (the link's head too), and a reset ends the search.
  const int hitCheck = m_pTrigger->m_iHitCheck;
  const hkvVec3 head = link->head;
  const uint32_t resets = GetResetCount();
  NearestCandidates near;
  GatherCandidates(owner, m_pTrigger->m_iReactionTargetType, m_ChainedEntities, head, near);
  if (GetResetCount() != resets || !m_pTrigger) return;
  tagATTACK_AREA area = MakeHeadHitArea(head);
  for (int i = 0; i < near.iCount; ++i) {
    CMover* m = near.pMover[i];
    const bool miss = m->IsAttackDecision(&area) != 0 || !m->IsCanHit(hitCheck, 0);
    if (GetResetCount() != resets) return;
    if (miss) continue;
    const hkvVec3 at = GetMoverHitedPos(m);
    if (GetResetCount() != resets) return;
    const hkvVec3 d = Normalized(m->GetPosition() - GetPosition());
    DRCollideInfo_t hit;
    hit.iKind = DRCollideInfo_t::KIND_CHARACTER;
    hit.pObject = m;
    hit.vPosition = at;
    hit.vNormal = -d;
    hit.fSpeed = HIT_SPEED;
    hit.pHitObject = m;
    hit.pSource = this;
    hit.dwExtra = (uint32_t)m_iHitCount;
    hit.byHitPart = 0;
    OnCollision(&hit);
    // A chain reset while its hit was heard starts anew: the hit is not its own.
    if (GetResetCount() != resets) return;
    m_ChainedEntities.AppendEntry(m);
    ++m_iHitCount;
    return;
  }
}

// ---------------------------------------------------------------- the frame

void ChainLightning::Tick(float dt) {
  if (!m_pTrigger) return;
  // The chain's operations may be a host's overrides, and reach the characters' (calls out).
  const VCallOutScope<ChainLightning> callsOut(this);
  // Characters disposed without notice leave the lists, as announced ones do.
  PurgeGoneTargets();
  m_TargetedSnapshot = m_TargetedEntities;
  m_ChainedSnapshot = m_ChainedEntities;
  VisBaseEntity_cl* first = m_TargetedSnapshot.GetEntry(0);
  const int hits = m_iHitCount;

  VChainBase_cl::Tick(dt);
  if (!(m_fLifeTime > 0.0f) || !m_pOwner.Get()) return;

  CheckTarget();
  if (VisTypedEngineObject_cl* owner = m_pOwner.Get()) Vision::Game.SendMsg(owner, MSG_CHAIN_TICK);
  if (hits > 0 && m_iHitCount == 0 && first && m_TargetedEntities.GetEntry(0) == first) {
    // The stop step reset the count but kept the lists: hit the chained characters again.
    m_TargetedEntities = m_TargetedSnapshot;
    m_ChainedEntities = m_ChainedSnapshot;
    // Each hit is heard by the host: it may let characters go from the list (the walk goes
    // on after the one hit, wherever that stands now) or reset the chain (which then keeps
    // its own count and lists).
    const uint32_t resets = GetResetCount();
    for (VObjectManagerBase_cl::EntityWalk walk(m_ChainedEntities); GetResetCount() == resets && walk.Next();)
      if (VisBaseEntity_cl* e = walk.Get()) HitAgain(e, walk.GetIndex());
    if (GetResetCount() != resets) return;
    m_iHitCount = hits;
  }
  if (m_TargetedEntities.GetNumEntries() > 0) RunLinks(dt);
  else if (m_bStraightMode) RunStraightLink(dt);
  if (VisTypedEngineObject_cl* owner = m_pOwner.Get()) Vision::Game.SendMsg(owner, MSG_CHAIN_TICK_END);
}

void ChainLightning::TurnLink(SChainEffect* link, const hkvVec3& d, float dt) {
  // Each operation may be overridden (a call out); the caller holds the link.
  if (link->particle) UpdateParticleRotation(d, link->particle);
  if (!m_Links.Contains(link)) return;
  if (VisBaseEntity_cl* mesh = link->mesh.Get()) UpdateMeshRotation(d, mesh);
  if (!m_Links.Contains(link)) return;
  ApplyTriggerRotationValue(link, d, dt);
}

void ChainLightning::RunLinks(float dt) {
  // The owner's tick message and the repeat hits' messages (calls out) may have taken the
  // trigger (SetActionEvent(nullptr)): without one no link runs.
  if (!m_pTrigger) return;
  const float count = m_pTrigger->m_fLinkCount;
  const int targets = m_TargetedEntities.GetNumEntries();
  const int mode = m_pTrigger->m_iChainMode;
  const float speed = m_pTrigger->m_fLinkSpeed;
  // The link operations (a derived chain's overrides), the characters' bone positions and a
  // hit's messages are calls out: they may release or append links, or reset the chain. Each
  // link is held for its turn and left as soon as it is no longer listed; links appended
  // meanwhile wait for the next tick; a hit that released the links or reset the chain ends
  // the run.
  const uint32_t resets = GetResetCount();
  int i = -1;
  bool over = false;
  m_Links.ForEach([&](SChainEffect* link) {
    ++i;
    if (over || !((float)i < count)) return;
    auto left = [&] { return !m_Links.Contains(link) || GetResetCount() != resets; };
    if (i > targets - 1) {
      // Waiting: hidden at the head of the last targeted link.
      const SChainEffect* last = GetChainEffect(targets - 1);
      const hkvVec3 at = last ? last->head : link->head;
      UpdateChainEffectPos(link, at, at, 0);
      return;
    }
    VisBaseEntity_cl* target = m_TargetedEntities.GetEntry(i);
    if (!target) return;
    const hkvVec3 end = GetMoverHitedPos(target);
    VisBaseEntity_cl* source = vdynamic_cast<VisBaseEntity_cl>(m_pOwner.Get());
    if (i > 0 && mode == 0) source = m_TargetedEntities.GetEntry(i - 1);
    else if (i > 0 && mode == 1) source = m_TargetedEntities.GetEntry(0);
    const hkvVec3 start = CalcStartPos(GetMoverStartPos(source));
    if (left()) return;
    hkvVec3 d = end - link->head;
    const float distance = d.getLength();
    d = Normalized(d);
    if (IsChained(target)) {
      UpdateChainEffectPos(link, end, start, 0xFFFFFFFFu);
      return;
    }
    m_vDirection = d;
    if (speed == 0.0f) link->head = end;
    else link->head += d * hkvMath::Min(speed * dt, distance);
    UpdateChainEffectPos(link, link->head, start, 0xFFFFFFFFu);
    if (left()) return;
    TurnLink(link, d, dt);
    if (left()) return;
    ThinkChainStatus(i);
    // A hit may have ended the chain and released its links, or reset it.
    if (GetChainEffectCount() == 0 || GetResetCount() != resets) over = true;
  });
}

void ChainLightning::RunStraightLink(float dt) {
  // Held: the owner's overrides and the link operations (calls out) may release the links
  // or give the chain another trigger; the trigger's values are read first.
  const VSmartPtr<SChainEffect> link = GetChainEffect(0);
  CMover* owner = GetOwnerMover();
  if (!link || !owner || !m_pTrigger) return;  // the tick message may have taken the trigger
  const AttackJudgmentTrigger& t = *m_pTrigger;
  const float k = t.m_fStraightTimeFactor;
  const float range = t.m_fRadius - t.m_fInnerRadius;
  const float linkSpeed = t.m_fLinkSpeed, linkCount = t.m_fLinkCount;
  const uint32_t resets = GetResetCount();
  auto left = [&](SChainEffect* l) { return !m_Links.Contains(l) || GetResetCount() != resets; };
  const hkvVec3 d = YawMatrix(owner->GetMovingYaw()) * hkvVec3(0.0f, -1.0f, 0.0f);
  const hkvVec3 start = CalcStartPos(GetMoverStartPos(owner));
  if (left(link)) return;
  float speed = linkSpeed;
  if (k > 0.0f && k * speed > range) speed = range / k;
  const hkvVec3 end = start + d * (speed * k);
  const float step = linkSpeed * dt;
  if (linkSpeed == 0.0f || step > 1.0f) link->head = end;
  else link->head += d * step;
  if (ContinuityObject* row = link->continuity.GetPtr()) row->SetStartPosition(start);
  UpdateChainEffectPos(link, link->head, start, 0xFFFFFFFFu);
  if (left(link)) return;
  TurnLink(link, d, dt);
  // Each later link trails the one before it, as that one stands at its turn.
  int i = -1;
  VSmartPtr<SChainEffect> previous;
  m_Links.ForEach([&](SChainEffect* l) {
    ++i;
    if (i > 0 && (float)i < linkCount && previous && !left(previous) && !left(l))
      UpdateChainEffectPos(l, l->head, previous->head, 0);
    previous = l;
  });
}

// ---------------------------------------------------------------- hits and explosions

void ChainLightning::OnCollision(DRCollideInfo_t* hit) {
  if (!hit) return;
  if (!Vision::Editor.IsInEditor()) {
    VChainBase_cl::OnCollision(hit);
    return;
  }
  // In the editor a hit goes to the object hit.
  VisTypedEngineObject_cl* target = hit->pHitObject;
  if (target && target != hit->pSource && target != m_pOwner.Get())
    Vision::Game.SendMsg(target, MSG_CHAIN_EXPLODE, (intptr_t)hit, (intptr_t)&m_HitRecordValues);
}

void ChainLightning::OnExplode(DRExplodeInfo_t* explosion) {
  if (!explosion) return;
  const VCallOutScope<ChainLightning> callsOut(this);  // the sound notice, then the owner's message
  StopSound();
  if (!m_sExplodeParticle.IsEmpty()) {
    if (VisParticleEffectFile_cl* file = VParticleEffectUtil::LoadEffectFile(m_sExplodeParticle))
      CreateLODParticleEffect(explosion->vPosition, file, explosion->vDirection, 0, true, true);
  }
  VProjectileEffects::RaiseSoundEvent(m_sExplodeSound, explosion->vPosition);
  if (m_bChainingOn)
    if (VisTypedEngineObject_cl* owner = m_pOwner.Get())
      Vision::Game.SendMsg(owner, MSG_CHAIN_EXPLODE, (intptr_t)explosion, (intptr_t)&m_HitRecordValues);
}

void ChainLightning::HitWall(hkvVec3& position) {
  DRCollideInfo_t hit;
  hit.iKind = DRCollideInfo_t::KIND_WALL;
  hit.vPosition = position;
  hit.vNormal = hkvVec3(0.0f, 0.0f, 1.0f);
  hit.fSpeed = HIT_SPEED;
  hit.pHitObject = this;
  hit.byHitPart = 0;
  OnCollision(&hit);
}

bool ChainLightning::CheckExplodeFaction(VisTypedEngineObject_cl* character) {
  if (!m_pTrigger) return false;
  VisTypedEngineObject_cl* owner = m_pOwner.Get();
  CMover* ownerMover = GetOwnerMover();
  CMover* mover = vdynamic_cast<CMover>(character);
  switch (m_pTrigger->m_wExplosionSideRule) {
    case 0: return character != owner;
    case 1: return character == owner;
    case 2: return ownerMover && ownerMover->IsFriend(mover) != 0;
    case 3: return character == owner || (ownerMover && ownerMover->IsFriend(mover) != 0);
    case 4: return ownerMover && ownerMover->IsEnemy(mover) != 0;
    case 5: return mover && mover->GetType() == 1;
    default: return false;
  }
}

bool ChainLightning::CheckExplode(hkvVec3 position, float angle) {
  if (!m_pTrigger) return false;
  const float r = m_pTrigger->m_fExplosionRadius;
  const hkvAlignedBBox box(position - hkvVec3(r, r, r), position + hkvVec3(r, r, r));
  if (!box.isValid() || VEffectTargets::IsZeroBox(box, BOX_TOLERANCE)) return false;
  const VCallOutScope<ChainLightning> callsOut(this);  // the characters' overrides
  m_ExplodeEntities.Clear();
  m_ExplodeResults.clear();
  tagATTACK_AREA area = MakeExplosionArea(position, angle);
  VisBaseEntity_cl::IncEntityTagCounter();
  VisTypedEngineObject_cl* owner = m_pOwner.Get();
  const unsigned rule = m_pTrigger->m_wExplosionSideRule;
  const bool ownerRule = rule == 1 || rule == 3 || rule == 5;
  // Read first: the characters' overrides may give the chain another trigger.
  const int hitCheck = m_pTrigger->m_iHitCheck;
  bool caught = false;
  // A character's override may reset the chain: the test ends then, without a catch.
  const uint32_t resets = GetResetCount();
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    const bool candidate = m && !m->IsDisposing() && m->GetHP() > 0;
    if (GetResetCount() != resets) return false;
    if (!candidate || m->IsTagged()) continue;
    if (m == owner && !ownerRule && m->GetType() == 1) continue;
    m->Tag();
    if (!(VEffectTargets::DistanceSqToBox(position, VEffectTargets::WorldBoxOf(m)) <= r * r)) continue;
    const bool hit = CheckExplodeFaction(m) && m->IsAttackDecision(&area) == 0 && m->IsCanHit(hitCheck, 0);
    if (GetResetCount() != resets) return false;
    if (!hit) continue;
    m_ExplodeResults.push_back(area.byHitPart);
    m_ExplodeEntities.AppendEntry(m);
    caught = true;
  }
  return caught;
}
