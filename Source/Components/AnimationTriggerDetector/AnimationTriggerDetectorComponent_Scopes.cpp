// The attack scopes of a character's judgements: each judgement's box or ring
// sector becomes a record of the attack-scope visualiser, waits hidden in the
// component's pending list and shows once the character's animation passes its
// time. Nothing is built unless the visualiser shows attack scopes.
#include <algorithm>

#include "Base/VDispatch.h"
#include "Base/VHashString.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Vision/Vision.h"

namespace {
bool ShowsAttackScopes() {
  const eScopeVisualType type = VScopeVisualizer::GetScopeVisualType();
  return VScopeVisualizer::IsEnableScopeVisualizer() && (type == SCOPE_VISUAL_ATTACK || type == SCOPE_VISUAL_ATTACK_AND_COLLISION);
}

hkvMat3 Yaw(float degrees) {
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, 0.0f, degrees);
  return m;
}

// The record of a judgement's area, without its placement (centre, yaw, side direction).
VScopeInfo_t ScopeRecord(const AttackJudgmentTrigger& j, CMover* owner, bool noLinger) {
  VScopeInfo_t r;
  r.m_iShape = j.m_sShape != 0 ? SCOPE_SHAPE_BOX : SCOPE_SHAPE_SECTOR;
  r.m_fTime = j.m_fStartTime;
  r.m_fHeight = j.m_fHeight;
  r.m_dwColor = 0xFFFFFFFFu;
  r.m_pOwner = owner;
  r.m_bNoLinger = noLinger;
  if (r.m_iShape == SCOPE_SHAPE_BOX) {
    r.m_vBoxMax = hkvVec3(j.m_fWidth * 0.5f, j.m_fDepth * 0.5f, j.m_fHeight);
    r.m_vBoxMin = hkvVec3(-j.m_fWidth * 0.5f, -j.m_fDepth * 0.5f, 0.0f);
  } else {
    r.m_fInnerRadius = j.m_fInnerRadius;
    r.m_fRadius = j.m_fRadius;
    r.m_fHalfAngle = j.m_fAngle * 0.5f;
  }
  return r;
}

// The scope of an extra place of a judgement (another position, a trap).
void AddExtraScope(const hkvVec3& p, float yaw, ActionTrigger* pTrigger, CMover* pCharacter, int n, bool forTrap);
}  // namespace

VString AnimationTriggerDetectorComponent::ScopeKey(const ActionTrigger* pTrigger, int n, const CMover* pCharacter) {
  VString key;
  const int id = (int)pCharacter->GetID();
  if (n != 0) key.Format("%s%d%d", pTrigger->m_sName.AsChar(), n, id);
  else key.Format("%s%d", pTrigger->m_sName.AsChar(), id);
  return key;
}

void AnimationTriggerDetectorComponent::BuildScopeObject(ActionTrigger* pTrigger, int n, bool noLinger, float radius) {
  BuildScope(pTrigger, nullptr, 0.0f, n, noLinger, radius);
}

void AnimationTriggerDetectorComponent::BuildScopeObject(ActionTrigger* pTrigger, const hkvVec3& position, float yaw, int n, bool noLinger,
                                                         float radius) {
  BuildScope(pTrigger, &position, yaw, n, noLinger, radius);
}

void AnimationTriggerDetectorComponent::BuildScope(ActionTrigger* pTrigger, const hkvVec3* pPosition, float placeYaw, int n, bool noLinger,
                                                   float radius) {
  CMover* owner = m_Owner.Get();
  auto* judgment = dynamic_cast<AttackJudgmentTrigger*>(pTrigger);
  if (!ShowsAttackScopes() || !owner || !judgment) return;
  // The character's yaw is its override (a call out): taken off meanwhile, the component
  // builds no scope.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  VScopeInfo_t r = ScopeRecord(*judgment, owner, noLinger);
  const float yaw = owner->GetOrientationYaw();
  if (scope.IsTakenAway()) return;
  if (r.m_iShape == SCOPE_SHAPE_BOX) {
    // A box stays where the character faces, whatever place is given.
    r.m_vCenter = owner->GetPosition() + Yaw(yaw) * judgment->m_vOffset;
    r.m_fYaw = yaw;
  } else {
    // A sector is relative to the character: at the given place, or around the character.
    r.m_vCenter = pPosition ? Yaw(placeYaw) * judgment->m_vOffset + (*pPosition - owner->GetPosition()) : Yaw(yaw) * judgment->m_vOffset;
    r.m_fYaw = pPosition ? placeYaw : yaw;
    if (radius > 0.0f) r.m_fRadius = radius;
    const hkvVec3 d = owner->GetDirection();
    r.m_fSideDir[0] = d.y;
    r.m_fSideDir[1] = -d.x;
  }
  AddPendingScope(VScopeVisualizer::GlobalManager().RegisterScopeInfo(r, ScopeKey(pTrigger, n, owner)));
}

void AnimationTriggerDetectorComponent::AddPendingScope(int id) {
  if (std::find(m_PendingScopes.begin(), m_PendingScopes.end(), id) != m_PendingScopes.end()) {
    Vision::Error.Warning("(Class AnimationTriggerDetector) %d ScopeInfo is alredy exist ID. so it is force ignored", id);
    return;
  }
  m_PendingScopes.push_back(id);
  if (VisMeshBufferObject_cl* object = VScopeVisualizer::GlobalManager().GetScopeInfo(id)->m_spDisplayObject) object->SetVisibleBitmask(0);
}

void AnimationTriggerDetectorComponent::BuildExtraScopeObject(const hkvVec3& position, float yaw, ActionTrigger* pTrigger, CMover* pCharacter) {
  AddExtraScope(position, yaw, pTrigger, pCharacter, 0, false);
}

void AnimationTriggerDetectorComponent::BuildExtraScopeObjectForTrap(const hkvVec3& position, float yaw, ActionTrigger* pTrigger,
                                                                     CMover* pCharacter, int n) {
  AddExtraScope(position, yaw, pTrigger, pCharacter, n, true);
}

namespace {
void AddExtraScope(const hkvVec3& p, float yaw, ActionTrigger* pTrigger, CMover* pCharacter, int n, bool forTrap) {
  auto* judgment = dynamic_cast<AttackJudgmentTrigger*>(pTrigger);
  if (!ShowsAttackScopes() || !pCharacter || !judgment) return;
  VScopeInfo_t r = ScopeRecord(*judgment, pCharacter, forTrap);
  r.m_fYaw = yaw;
  const hkvMat3 turn = Yaw(yaw);
  if (r.m_iShape == SCOPE_SHAPE_BOX) {
    r.m_vCenter = p + turn * judgment->m_vOffset;
  } else {
    r.m_vCenter = forTrap ? p - pCharacter->GetPosition() : turn * judgment->m_vOffset + (p - pCharacter->GetPosition());
    const hkvVec3 side = turn * hkvVec3(0.0f, -1.0f, 0.0f);
    r.m_fSideDir[0] = side.x;
    r.m_fSideDir[1] = side.y;
  }
  VScopeVisualizer& visualizer = VScopeVisualizer::GlobalManager();
  const int key = forTrap ? n : 0;
  const int h = VHashString::GetHash(AnimationTriggerDetectorComponent::ScopeKey(pTrigger, key, pCharacter));
  // The character's own scope of the judgement comes first.
  auto* own = pCharacter->GetComponentOfType<AnimationTriggerDetectorComponent>();
  if (own && visualizer.GetScopeInfo(h)->m_iShape == SCOPE_SHAPE_NONE) own->BuildScopeObject(pTrigger, key, forTrap, 0.0f);
  visualizer.AddExtraScopeInfo(r, h);
}
}  // namespace

void AnimationTriggerDetectorComponent::UpdatePendingScopes() {
  CMover* owner = m_Owner.Get();
  if (!owner) return;
  // The character's animation time is its override, and placing a scope is a move of its
  // display object: calls out. A scope leaves the pending list before it is placed (the
  // placing is heard, and may change the list or the visualizer's records); the walk goes
  // by place in the list as it stands after each placing. Taken off meanwhile, the
  // component shows nothing more.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  const float t = owner->GetCurrentAnimationTime();
  if (scope.IsTakenAway()) return;
  if (m_PendingScopes.empty()) {
    m_LastShownScope = nullptr;
    return;
  }
  VScopeVisualizer& visualizer = VScopeVisualizer::GlobalManager();
  for (size_t i = 0; i < m_PendingScopes.size();) {
    const VScopeInfo_t* r = visualizer.GetScopeInfo(m_PendingScopes[i]);
    const VSmartPtr<VisMeshBufferObject_cl> object = r->m_spDisplayObject;
    if (object && t > r->m_fTime) {
      m_LastShownScope = object.GetPtr();
      m_PendingScopes.erase(m_PendingScopes.begin() + (long)i);
      object->SetVisibleBitmask(0xFFFFFFFFu);
      if (scope.IsTakenAway()) return;
      object->SetPosition(owner->GetPosition());
      if (scope.IsTakenAway()) return;
    } else {
      ++i;
    }
  }
}
