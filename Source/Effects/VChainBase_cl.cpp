/*
 * Runs the life of a chain entity and the repeated hits on the entities it has linked. Fire shows
 * it and turns on the per-frame call; Tick then counts the life down and, at each repeat interval,
 * walks the chained entities and passes them through HitAgain to OnExplode. Collisions and the end
 * of life travel as messages to the chain itself and are handled in MessageFunction. Targeted and
 * chained entities are separate lists; ResetChain empties both and hides the chain until it is
 * fired again.
 */
#include "Effects/VChainBase_cl.h"

#include <cmath>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Vision/Vision.h"

// The type record of this base lives in the engine's module and is built with the
// library's last load-time globals (Plugin/QuenvarelGlobals.cpp).
VArchive& operator>>(VArchive& ar, VChainBase_cl*& pObj) {
  pObj = static_cast<VChainBase_cl*>(ar.ReadObject(V_RUNTIME_CLASS(VChainBase_cl)));
  return ar;
}

START_VAR_TABLE_BUILDER(VChainBase_cl, VisBaseEntity_cl)
END_VAR_TABLE

VChainBase_cl::VChainBase_cl() = default;
VChainBase_cl::~VChainBase_cl() = default;

void VChainBase_cl::InitFunction() {
  VisBaseEntity_cl::InitFunction();
  SetVisibleBitmask(0);
  SetThinkFunctionStatus(FALSE);
}

void VChainBase_cl::ThinkFunction() {
  IVTimer* timer = Vision::GetTimer();
  if (!timer) return;
  Tick(timer->GetTimeDifference());
}

// Life time, repeat interval and the entity lists are left as they stand; clearing them is
// ResetChain's work.
void VChainBase_cl::Fire(const hkvVec3& position, const hkvVec3& direction, VisBaseEntity_cl* owner) {
  m_pOwner = owner;
  SetPosition(position);
  m_vDirection = direction;
  SetVisibleBitmask(0xFFFFFFFFu);
  SetThinkFunctionStatus(TRUE);
}

void VChainBase_cl::HitAgain(VisBaseEntity_cl* entity, int index) {
  DRExplodeInfo_t info;
  info.vPosition = GetMoverHitedPos(entity);
  info.pObject = entity;
  info.dwExtra = (uint32_t)index;
  info.byHitPart = 0;
  OnExplode(&info);
}

void VChainBase_cl::Tick(float dt) {
  // A life of zero or less stops all work here, so running out sends its message once.
  if (!(m_fLifeTime > 0.0f)) return;
  m_fLifeTime -= dt;
  if (m_fLifeTime <= 0.0f) {
    Vision::Game.SendMsg(this, MSG_CHAIN_LIFE_OVER);
    return;
  }
  if (!(m_fRepeatInterval > 0.0f)) return;
  m_fRepeatAccumulator += dt;
  if (m_fRepeatAccumulator < m_fRepeatInterval) return;
  // Subtracting keeps the remainder: with an interval of 0.5, a sum of 0.55 hits and leaves 0.05.
  // One round at most runs per tick, so a sum of 1.2 leaves 0.7 for the next.
  m_fRepeatAccumulator -= m_fRepeatInterval;
  if (Vision::Editor.IsInEditor()) return;
  // The hits are heard by the host (calls out): the chain is held for them.
  const VCallOutScope<VChainBase_cl> callsOut(this);
  // While stopped, a due interval hits nobody and resets the hit count instead; the lists are
  // emptied only with chaining on.
  if (m_bStopped) {
    if (m_bChainingOn) {
      m_ChainedEntities.Clear();
      m_TargetedEntities.Clear();
    }
    m_iHitCount = 0;
    return;
  }
  // A hit is heard by the host (OnExplode and its messages): it may let characters go from
  // the list (the walk goes on after the one hit, wherever that stands now) or reset the
  // chain (the walk ends).
  const uint32_t resets = m_iResetCount;
  for (VObjectManagerBase_cl::EntityWalk walk(m_ChainedEntities); m_iResetCount == resets && walk.Next();)
    if (VisBaseEntity_cl* e = walk.Get()) HitAgain(e, walk.GetIndex());
}

void VChainBase_cl::AddTarget(VisBaseEntity_cl* entity) {
  if (!entity || HasTarget(entity)) return;
  m_TargetedEntities.AppendEntry(entity);
}

bool VChainBase_cl::HasTarget(VisBaseEntity_cl* entity) { return entity && m_TargetedEntities.Contains(entity); }

// Leaves the chained list alone, so Tick can still hit the entity again; RemoveTarget takes it
// from both.
void VChainBase_cl::RemoveTargetEntry(VisBaseEntity_cl* entity) { m_TargetedEntities.Remove(entity); }

void VChainBase_cl::AddTargetAgain(VisBaseEntity_cl* entity) { AddTarget(entity); }

void VChainBase_cl::RemoveTarget(VisBaseEntity_cl* entity) {
  if (!entity) return;
  m_TargetedEntities.Remove(entity);
  m_ChainedEntities.Remove(entity);
}

bool VChainBase_cl::IsChained(VisBaseEntity_cl* entity) { return entity && m_ChainedEntities.Contains(entity); }

void VChainBase_cl::ForgetEntity(VisBaseEntity_cl* entity) {
  if (!entity) return;
  RemoveTarget(entity);
  for (int i = m_ExplodeEntities.GetNumEntries() - 1; i >= 0; --i) {
    if (m_ExplodeEntities.GetEntry(i) != entity) continue;
    m_ExplodeEntities.RemoveAt(i);
    // Results are matched to entities by index, so both lose the same one; the results may be the
    // shorter list.
    if ((size_t)i < m_ExplodeResults.size()) m_ExplodeResults.erase(m_ExplodeResults.begin() + i);
  }
}

void VChainBase_cl::PurgeGoneTargets() {
  m_TargetedEntities.PurgeGone();
  m_ChainedEntities.PurgeGone();
}

void VChainBase_cl::ResetChain() {
  ++m_iResetCount;
  m_fLifeTime = NO_LIMIT;
  m_pOwner = nullptr;
  m_bChainingOn = 1;
  m_TargetedEntities.Clear();
  m_ChainedEntities.Clear();
  m_ThirdEntities.Clear();
  m_ExplodeEntities.Clear();
  m_ExplodeResults.clear();
  m_HitRecordValues = VChainHitRecord_t();
  m_fRepeatAccumulator = 0.0f;
  m_fRepeatInterval = 0.0f;
  m_bStopped = false;
  m_bStraightMode = false;
  SetVisibleBitmask(0);
  SetThinkFunctionStatus(FALSE);
}

void VChainBase_cl::OnCollision(DRCollideInfo_t* hit) {
  SetVisibleBitmask(0);
  // The hit travels as a bare pointer, so it must stay alive until the message has been handled.
  Vision::Game.SendMsg(this, MSG_CHAIN_EXPLODE, (intptr_t)hit, (intptr_t)&m_HitRecordValues);
}

void VChainBase_cl::OnChainLifeOver() { Remove(); }

void VChainBase_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_CHAIN_LIFE_OVER) {
    OnChainLifeOver();
    return;
  }
  if (iID == MSG_CHAIN_EXPLODE) {
    const DRCollideInfo_t* hit = reinterpret_cast<const DRCollideInfo_t*>(iParamA);
    if (!hit) return;
    DRExplodeInfo_t info;
    info.vPosition = hit->vPosition;
    hkvVec3 d = hit->vPosition - GetPosition();
    // Only the horizontal direction counts: an offset of (3, 4, 10) gives (0.6, 0.8, 0). For a hit
    // straight above or below, the near-zero vector is passed on without normalizing, which would
    // divide by almost nothing.
    d.z = 0.0f;
    if (d.isValid() && !d.isZero(NORMALIZE_TOLERANCE)) d.normalize();
    info.vDirection = d;
    info.pObject = hit->pHitObject;
    info.dwExtra = hit->dwExtra;
    info.byHitPart = 0;
    OnExplode(&info);
    return;
  }
  VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
}
