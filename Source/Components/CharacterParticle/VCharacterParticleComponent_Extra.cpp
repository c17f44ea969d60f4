// VCharacterParticleComponent: extra particles registered by other code, condition
// particles, and the visibility of every object with the character.
#include <cmath>
#include <cstring>

#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VSequenceConditionParticle_t.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/GameParticle_cl.h"
#include "EnginePlugin/VMadeInWorld.h"
#include "Plugin/CDebugLog.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

namespace {
void RemoveFromScene(GameParticle_cl* pObject) {
  if (pObject && !pObject->IsDisposing()) pObject->Remove();
}

bool Over(GameParticle_cl* o) { return o->IsDead() || o->IsTrashParticle(); }
}  // namespace

// ---------------------------------------------------------------- extra particles

void VCharacterParticleComponent::RegisterExtraParticle(GameParticle_cl* pObject, float fShowTime, float fSecondValue) {
  if (!pObject || !m_bVisible) return;
  // A show time that is no number would never come.
  if (!std::isfinite(fShowTime)) {
    CDebugLog::GetInstance()->ShowLog(0, "RegisterExtraParticle: show time is not a finite number; the particle is not registered");
    return;
  }
  if (pObject->GetParticleHandle() == 0) pObject->SetParticleHandle(CharacterParticleDataManager::GetUniqueHandle());
  ExtraEntry entry;
  entry.m_Object = pObject;
  entry.m_fShowTime = fShowTime;
  entry.m_fSecondValue = fSecondValue;
  ++m_iListChanges;
  m_ExtraEntries.push_back(entry);
}

void VCharacterParticleComponent::UnRegisterExtraParticle(uint32_t handle) {
  for (size_t i = 0; i < m_ExtraEntries.size(); ++i) {
    GameParticle_cl* o = m_ExtraEntries[i].m_Object.Get();
    if (!o || o->GetParticleHandle() != handle) continue;
    ++m_iListChanges;
    m_ExtraEntries.EraseAt(i);
    RemoveFromScene(o);
    return;
  }
}

GameParticle_cl* VCharacterParticleComponent::GetRegisterdExtraParticle(uint32_t handle) const {
  for (const ExtraEntry& e : m_ExtraEntries)
    if (GameParticle_cl* o = e.m_Object.Get(); o && o->GetParticleHandle() == handle) return o;
  return nullptr;
}

void VCharacterParticleComponent::ThinkExternalParticleObject(GameParticle_cl* pObject, float t) {
  for (ExtraEntry& e : m_ExtraEntries) {
    if (e.m_Object.Get() != pObject || !pObject || e.m_bStarted || e.m_fShowTime > t) continue;
    e.m_bStarted = true;
    // The entry is written first: the show (a call out) is the last thing done.
    const CallOut scope(this);
    pObject->Show();
    return;
  }
}

void VCharacterParticleComponent::ResetExtraParticleList() {
  const CallOut scope(this);
  ResetExtras(scope);
}

bool VCharacterParticleComponent::ResetExtras(const CallOut& scope) {
  ++m_iListChanges;
  // The entries listed when the clean-up begins leave the list one by one from the front, each
  // just before its particle hides (Base/VInPlaceList.h: an extra particle may be the host's
  // own kind, its Hide a call out, and a hide may reach the host, which may let entries go,
  // register particles anew, take the component off or throw); those not reached stay listed
  // meanwhile, and those registered meanwhile stay for the next clean-up. The particle goes
  // after its hide, also when the hide throws; the exception goes on and leaves the entries not
  // reached listed for the next clean-up. Taken off meanwhile, the component was torn down
  // with them: the clean-up ends.
  return m_ExtraEntries.TakeEach([&](const ExtraEntry& e) {
    GameParticle_cl* o = e.m_Object.Get();
    if (!o) return true;
    TellThenRemove(o, [](GameParticle_cl* p) { p->Hide(); });
    return !scope.IsTakenAway();
  });
}

GameParticle_cl* VCharacterParticleComponent::FindParticleObject(uint32_t handle) const {
  if (handle == 0) return nullptr;
  if (GameParticle_cl* o = FindAnimationObject(handle)) return o;
  return GetRegisterdExtraParticle(handle);
}

// ---------------------------------------------------------------- condition particles

bool VCharacterParticleComponent::AttachConditionEffect(const CallOut& scope, GameParticle_cl* o, const VSequenceConditionParticle_t& r,
                                                        const hkvQuat& rotation) {
  VisBaseEntity_cl* owner = m_Owner.Get();
  const hkvVec3 offset(r.m_fOffset[0], r.m_fOffset[1], r.m_fOffset[2]);
  o->SetShowAlways(r.m_bShowAlways);
  // The character's bone and the effect's move are calls out.
  if (!r.m_sBoneName.IsEmpty()) o->AttachToBone(owner, r.m_sBoneName, offset, rotation);
  else o->AttachToEntity(owner);
  if (scope.IsTakenAway()) return false;
  if (!r.m_bAttachToEntity) {
    o->SetFollowEntityState(false);
    o->SetUpdateRot(0);
  }
  return true;
}

void VCharacterParticleComponent::RegisterExtraParticle(const VSequenceConditionParticle_t* pRequest) {
  if (!pRequest || !m_bVisible || !m_Owner.Get()) return;
  // Making, placing and showing the effects calls out (the effects' making, the character's
  // bone, what hears an effect's move): the request is read from a copy, and once the
  // component was taken off meanwhile the effects made go and nothing is listed. The effects
  // are the call's until their entry is listed: a callee's exception before then takes them
  // along.
  const CallOut scope(this);
  const VSequenceConditionParticle_t r = *pRequest;
  hkvQuat rotation;
  rotation.setFromEulerAngles(r.m_fRotation[2], r.m_fRotation[1], r.m_fRotation[0]);
  VMadeInWorld made;
  auto make = [&](const VString& file) -> GameParticle_cl* {
    auto* o = vdynamic_cast<GameParticle_cl>(made.Add(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3())));
    if (!o) return nullptr;
    o->SetParticleObjectFile(file, false);
    o->SetParticleHandle(CharacterParticleDataManager::GetUniqueHandle());
    return o;
  };
  ConditionEntry entry;
  auto dropped = [&] {
    if (!scope.IsTakenAway()) return false;
    made.TakeAway();
    return true;
  };
  if (!r.m_sStartEffectFile.IsEmpty()) {
    GameParticle_cl* start = make(r.m_sStartEffectFile);
    entry.m_StartEffect = start;
    if (dropped()) return;
    if (start) {
      AttachConditionEffect(scope, start, r, rotation);
      if (dropped()) return;
      start->Show();
      if (dropped()) return;
    }
  }
  if (!r.m_sEndEffectFile.IsEmpty()) {
    GameParticle_cl* end = make(r.m_sEndEffectFile);
    entry.m_EndEffect = end;
    if (dropped()) return;
    if (end) {
      end->SetRemoveWhenFinished(true);
      end->SetObjectFlag(32);
      AttachConditionEffect(scope, end, r, rotation);
      if (dropped()) return;
    }
  }
  for (int i = 0; i < 4; ++i) entry.m_sAnimationName[i] = r.m_sAnimationName[i];
  entry.m_fDuration = r.m_fDuration;
  ++m_iListChanges;
  m_ConditionEntries.push_back(entry);
  made.Hand();  // the component's now
}

void VCharacterParticleComponent::ResetSequenceConditionParticleList() {
  ++m_iListChanges;
  std::vector<ConditionEntry> entries;
  entries.swap(m_ConditionEntries);
  for (ConditionEntry& e : entries) {
    RemoveFromScene(e.m_StartEffect.Get());
    RemoveFromScene(e.m_EndEffect.Get());
  }
}

bool VCharacterParticleComponent::UpdateExtraAndConditionParticles(const CallOut& scope, float t) {
  // An extra particle may be the host's own kind (its IsDead, Show and Hide are calls out),
  // and showing or hiding any particle may reach the host: an entry is written before its
  // particle is asked, and the walk ends once the lists changed or the component was taken
  // off meanwhile.
  const uint32_t changes = m_iListChanges;
  auto changed = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };
  for (size_t i = 0; i < m_ExtraEntries.size();) {
    GameParticle_cl* o = m_ExtraEntries[i].m_Object.Get();
    if (!o) {
      m_ExtraEntries.EraseAt(i);
      continue;
    }
    if (m_ExtraEntries[i].m_bStarted) {
      const bool over = Over(o);
      if (changed()) return false;
      if (over) {
        RemoveFromScene(o);
        m_ExtraEntries.EraseAt(i);
        continue;
      }
    } else if (m_ExtraEntries[i].m_fShowTime <= t) {
      m_ExtraEntries[i].m_bStarted = true;
      o->Show();
      if (changed()) return false;
    }
    ++i;
  }

  if (!m_spAnimControl) return true;
  const float dt = Vision::GetTimer()->GetTimeDifference();
  VisSkeletalAnimSequence_cl* seq = m_spAnimControl->GetAnimSequence();
  const char* current = seq ? seq->GetName() : "";
  for (size_t i = 0; i < m_ConditionEntries.size();) {
    ConditionEntry& e = m_ConditionEntries[i];
    if (GameParticle_cl* start = e.m_StartEffect.Get()) {
      e.m_fAccumulatedTime += dt;
      bool listed = false;
      for (const VString& name : e.m_sAnimationName) listed = listed || (!name.IsEmpty() && name == current);
      bool keep = listed || e.m_fAccumulatedTime < e.m_fDuration;
      if (keep) {
        const bool over = Over(start);
        if (changed()) return false;
        if (over) {
          start->Hide();
          if (changed()) return false;
          keep = false;
        }
      }
      if (!keep) {
        // The entry lets go of its start before the end shows.
        ConditionEntry& entry = m_ConditionEntries[i];
        RemoveFromScene(start);
        entry.m_StartEffect = nullptr;
        if (GameParticle_cl* end = entry.m_EndEffect.Get()) {
          end->Show();
          if (changed()) return false;
        }
      }
    } else if (GameParticle_cl* end = e.m_EndEffect.Get()) {
      const bool over = Over(end);
      if (changed()) return false;
      if (over) {
        RemoveFromScene(end);
        m_ConditionEntries[i].m_EndEffect = nullptr;
      }
    }
    const ConditionEntry& entry = m_ConditionEntries[i];
    if (!entry.m_StartEffect.Get() && !entry.m_EndEffect.Get()) m_ConditionEntries.erase(m_ConditionEntries.begin() + (long)i);
    else ++i;
  }
  return true;
}

// ---------------------------------------------------------------- visibility

void VCharacterParticleComponent::SetParticleVisible(bool bVisible, bool bForce, bool bKeepDeadHidden, uint8_t level) {
  if (bVisible == m_bVisible) return;
  if (level == 0) m_bVisible = bVisible;
  const CallOut scope(this);
  auto act = [&](GameParticle_cl* o, bool conditionStart) {
    if (!o || !(o->GetHideWhenEntityInvisible() || bForce)) return;
    if (!bVisible) {
      if (!conditionStart || bForce || !o->GetShowAlways() || level == 0) o->Hide();
    } else if (!(bKeepDeadHidden && o->IsDead() && o->GetHideWhenEntityInvisible())) {
      o->Show();
    }
  };
  // A show or hide may reach the host: each list is walked by place while the lists stand
  // and the component is on its owner.
  const uint32_t changes = m_iListChanges;
  auto changed = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };
  for (size_t i = 0; !changed() && i < m_Objects.size(); ++i) act(m_Objects[i].Get(), false);
  for (size_t i = 0; !changed() && i < m_AlwaysObjects.size(); ++i) act(m_AlwaysObjects[i].Get(), false);
  for (size_t i = 0; !changed() && i < m_ConditionEntries.size(); ++i) act(m_ConditionEntries[i].m_StartEffect.Get(), true);
  if (level == 0)
    for (size_t i = 0; !changed() && i < m_ExtraEntries.size(); ++i) act(m_ExtraEntries[i].m_Object.Get(), false);
}

void VCharacterParticleComponent::SetParticleVisibleByCutScene(bool bVisible) {
  const CallOut scope(this);
  auto act = [bVisible](GameParticle_cl* o) {
    if (!o) return;
    if (VisParticleEffect_cl* effect = o->GetParticleEffect()) effect->SetVisible(bVisible);
    else if (o->IsOfType(V_RUNTIME_CLASS(GameParticleMesh_cl))) o->SetVisibleBitmask(bVisible ? 0xFFFFFFFFu : 0u);
    else if (o->IsOfType(V_RUNTIME_CLASS(GameParticlePrefab_cl)) && !bVisible) o->Hide();
  };
  // A hide may reach the host: each list is walked by place while the lists stand and the
  // component is on its owner.
  const uint32_t changes = m_iListChanges;
  auto changed = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };
  for (size_t i = 0; !changed() && i < m_Objects.size(); ++i) act(m_Objects[i].Get());
  for (size_t i = 0; !changed() && i < m_AlwaysObjects.size(); ++i) act(m_AlwaysObjects[i].Get());
  for (size_t i = 0; !changed() && i < m_ConditionEntries.size(); ++i) {
    act(m_ConditionEntries[i].m_StartEffect.Get());
    if (!changed() && i < m_ConditionEntries.size()) act(m_ConditionEntries[i].m_EndEffect.Get());
  }
  for (size_t i = 0; !changed() && i < m_ExtraEntries.size(); ++i) act(m_ExtraEntries[i].m_Object.Get());
}

void VCharacterParticleComponent::NotifyEntityDied() {
  // A hide may reach the host: taken off meanwhile, the component was torn down (its objects
  // with it) and the rest is not its to do.
  const CallOut scope(this);
  ++m_iListChanges;
  const std::vector<VWeakRef<GameParticle_cl>> objects(m_Objects.begin(), m_Objects.end());
  for (const auto& r : objects) {
    GameParticle_cl* o = r.Get();
    if (!o || !o->GetHideWhenEntityInvisible()) continue;
    HideObject(scope, o);
    if (scope.IsTakenAway()) return;
  }
  EmptyHidingList(scope);
}

void VCharacterParticleComponent::NotifyBoneChanged() {
  for (const auto& r : m_Objects)
    if (GameParticle_cl* o = r.Get(); o && o->IsAttached()) o->UpdateBoneIndex();
}

void VCharacterParticleComponent::NotifyRotationChanged() {
  // Placing an object asks the character for its bone and moves the object (calls out):
  // the list is walked by place while the lists stand and the component is on its owner.
  const CallOut scope(this);
  const uint32_t changes = m_iListChanges;
  auto over = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };
  for (size_t i = 0; !over() && i < m_Objects.size(); ++i) {
    GameParticle_cl* o = m_Objects[i].Get();
    if (!o || !(o->IsAttached() || o->GetUpdateRot() == 7) || o->IsDead()) continue;
    o->UpdateAttachment(false);
    if (over()) return;
    o->ApplyAttachmentRotation();
  }
}

void VCharacterParticleComponent::GetPreviewParticleList(VisParticleGroupCollection_cl& out) const {
  auto add = [&out](GameParticle_cl* o) {
    VisParticleEffect_cl* effect = o ? o->GetParticleEffect() : nullptr;
    for (int g = 0; effect && g < effect->GetParticleGroupCount(); ++g)
      if (ParticleGroupBase_cl* group = effect->GetParticleGroup(g)) out.AppendEntry(group);
  };
  for (const auto& r : m_Objects) add(r.Get());
  for (const ExtraEntry& e : m_ExtraEntries) add(e.m_Object.Get());
}
