#include "Components/CharacterParticle/VCharacterParticleComponent.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Base/VArchive.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Effects/GameParticle_cl.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/VisBaseEntity_cl.h"

V_IMPLEMENT_SERIAL(VCharacterParticleComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VCharacterParticleComponent, VTypedObject, "Character Particle Event Component. Can be attached to any VisBaseEntity_cl.", 0,
                "VCharacterParticleComponent")
  DEFINE_CATEGORY(VCharacterParticleComponent, "DawnReaver AnimationEventTrigger.")
  DEFINE_VAR_VSTRING(VCharacterParticleComponent, m_strParticleEventFile, "character particle event collection file", "", 0,
                     DISPLAY_HINT_FILEPATH, "filepicker(.xml)")
  DEFINE_VAR_VSTRING(VCharacterParticleComponent, m_strCurrentSequenceName, "Name of the animation to playback", "", 0, 0,
                     "dropdownlist(Animation)")
END_VAR_TABLE

namespace {
// A file name that stands for "no data": the editor's placeholder.
constexpr const char* kNoDataFile = "vForge";

bool SameHandle(const VWeakRef<GameParticle_cl>& ref, uint32_t handle) {
  const GameParticle_cl* o = ref.Get();
  return o && o->GetParticleHandle() == handle;
}

void RemoveFromScene(GameParticle_cl* pObject) {
  if (pObject && !pObject->IsDisposing()) pObject->Remove();
}
}  // namespace

VCharacterParticleComponent::VCharacterParticleComponent(const char* szFile) {
  m_strParticleEventFile = szFile ? szFile : "trigger file is invalid filename";
}

VCharacterParticleComponent::~VCharacterParticleComponent() {
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this);
  // Hiding and removing the objects may reach the host: an exception there cannot go on from
  // a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a character particle component", [this] { Deinit(); });
}

CMover* VCharacterParticleComponent::GetOwnerMover() const { return vdynamic_cast<CMover>(m_Owner.Get()); }

// ---------------------------------------------------------------- engine component

void VCharacterParticleComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
    ar >> m_strParticleEventFile;
    ar >> m_strCurrentSequenceName;
  } else {
    ar << (char)1;
    ar << m_strParticleEventFile;
    ar << m_strCurrentSequenceName;
  }
}

bool VCharacterParticleComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instance of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}

void VCharacterParticleComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  // Off its owner it hears no animation change, and it leaves its manager however the removal
  // ends: a callee's exception where the removal is heard or as the objects hide goes on to
  // the caller with the component off all the same. One put on another owner meanwhile stays
  // listed and set up by it. The hold keeps it while its manager lets it go.
  const VCallHold<VCharacterParticleComponent> hold(this);
  if (!pOwner) {
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this);
    m_Owner = nullptr;
  }
  const VOnExit leave([this, pOwner, &manager] {
    if (!pOwner && !GetOwner()) manager.Remove(this);
  });
  // Init and Deinit hide objects (calls out): the host may take the component off again, or
  // put it on another owner, meanwhile; what it did stands.
  const CallOut scope(this);
  if (pOwner) {
    // Taken off again where its joining is heard (the owner's components hear it join): it
    // was told so, and lists and registers itself for no owner.
    if (scope.IsTakenAway()) return;
    m_Owner = vdynamic_cast<VisBaseEntity_cl>(pOwner);
    manager.Add(this);
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(this);
    Init();
  } else {
    Deinit();
  }
}

void VCharacterParticleComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  IVObjectComponent::OnVariableValueChanged(pVar, value);
  if (!pVar || !m_Owner.Get()) return;
  if (strcmp(pVar->GetName(), "m_strParticleEventFile") == 0) {
    if (m_strParticleEventFile.IsEmpty()) return;
    ReplaceData([this] {
      m_Data.Clear();
      LoadData();
    });
  } else if (strcmp(pVar->GetName(), "m_strCurrentSequenceName") == 0) {
    if (m_strCurrentSequenceName.IsEmpty()) return;
    const CallOut scope(this);
    if (!ClearAnimationTriggersAndObjects(scope)) return;
    MakeEventObjects(scope, m_strCurrentSequenceName, 0.0f, false);
  }
}

void VCharacterParticleComponent::DebugOut(int& iLine) {
  for (const auto& ref : m_Objects)
    if (GameParticle_cl* o = ref.Get()) o->DebugOut(iLine);
}

// ---------------------------------------------------------------- life

void VCharacterParticleComponent::LoadData() {
  VCharacterParticleComponentManager::GlobalManager().GetParticleDataManager(m_strParticleEventFile, m_sChangeInfoFile, m_Data);
}

void VCharacterParticleComponent::Init() {
  if (!m_Owner.Get()) return;
  const CallOut scope(this);
  // The animation's objects and records go; the "AnimationOfAll" ones stay with their records.
  if (!ClearAnimationTriggersAndObjects(scope)) return;
  if (m_strParticleEventFile != kNoDataFile)
    ReplaceData([this] {
      m_Data.Clear();
      LoadData();
    });
  m_strCurrentSequenceName = "";
  m_fCurrentAnimationLength = 0.0f;
  m_fLastAnimationTime = 0.0f;
}

void VCharacterParticleComponent::PostInit() {
  if (!m_Owner.Get() || m_bPostInitDone) return;
  const CallOut scope(this);
  m_bPostInitDone = true;
  const uint32_t changes = ++m_iListChanges;
  auto over = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };
  m_Data.GetParticleEventList(m_Owner.Get(), CharacterParticleDataManager::ANIMATION_OF_ALL, 0.0f, false, m_AlwaysTriggers,
                              m_AlwaysObjects, true, 0);
  // A show may reach the host (a prefab's entities, the character's bone, the object's
  // move): the walk goes by place and ends once the lists were taken down or filled anew.
  for (size_t i = 0; !over() && i < m_AlwaysObjects.size(); ++i) {
    GameParticle_cl* o = m_AlwaysObjects[i].Get();
    if (!o || o->GetParticleHandle() == 0) continue;
    o->Show();
    if (over()) return;
    o->SetRemoveWhenFinished(false);
  }
}

void VCharacterParticleComponent::Deinit() {
  // Tears down on the owner it has now (none, when it is being taken off): put on another
  // owner from a hide meanwhile, it is that owner's (set up there), and the tear-down ends.
  const CallOut scope(this);
  m_strCurrentSequenceName = "";
  m_fCurrentAnimationLength = 0.0f;
  m_fLastAnimationTime = 0.0f;
  if (!ClearAnimationTriggersAndObjects(scope)) return;
  ClearAlwaysObjects(scope, true);  // removed without their hide: no call out
  if (!EmptyHidingList(scope) || !ResetExtras(scope)) return;
  ResetSequenceConditionParticleList();
  m_Data.Clear();
  m_spAnimControl = nullptr;
}

void VCharacterParticleComponent::ResetAnimControl() { m_spAnimControl = nullptr; }

// ---------------------------------------------------------------- the animation change

void VCharacterParticleComponent::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VisBaseEntity_cl* owner = m_Owner.Get();
  if (!owner || !owner->GetAnimConfig()) return;
  if (pData->m_pSender != &QuenvarelCallbacks::Callbacks.OnSequenceChanged) return;
  // The character's override, the hides and the making of the objects call out: the host
  // may take the component off meanwhile (then the change is over for it), or the character.
  const CallOut scope(this);
  CMover* mover = vdynamic_cast<CMover>(owner);
  if (mover && mover->IsGMHide() != 0) return;
  if (scope.IsTakenAway()) return;
  auto* change = static_cast<VSequenceChangeDataObject_cl*>(pData);
  if (!change->m_pAnimControl || change->m_pMover != owner) return;
  // A change the character made again from inside the notice is over: its newer notice counts.
  if (mover && mover->IsSequenceChangeSuperseded(change)) return;
  m_spAnimControl = change->m_pAnimControl;
  // A hide may reach the host: a change it made meanwhile (another animation, the lists
  // taken down, the component taken off) stands.
  if (!ClearAnimationTriggersAndObjects(scope) || !HideObjectsReleasedOnSequenceChange(scope) || !m_spAnimControl) return;
  m_fLastAnimationTime = m_spAnimControl->GetCurrentSequenceTime();
  m_strCurrentSequenceName = change->m_szAnimationName ? change->m_szAnimationName : "";
  const int32_t* f = change->m_iFilter;
  m_Data.SetFiltering(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  MakeEventObjects(scope, m_strCurrentSequenceName, m_fLastAnimationTime, false);
}

void VCharacterParticleComponent::UpdateParticleEventList(const char* szAnimation, float t, bool bTimedOnly) {
  const CallOut scope(this);
  MakeEventObjects(scope, szAnimation, t, bTimedOnly);
}

bool VCharacterParticleComponent::MakeEventObjects(const CallOut& scope, const char* szAnimation, float t, bool bTimedOnly) {
  CMover* mover = GetOwnerMover();
  if (!mover || !m_spAnimControl) return true;
  VisSkeletalAnimSequence_cl* seq = m_spAnimControl->GetAnimSequence();
  m_fCurrentAnimationLength = seq ? seq->GetLength() : 0.0f;
  // A record still pending goes back to the pool before the list is refilled.
  ReleasePendingTriggers(scope, false);
  const uint32_t changes = ++m_iListChanges;
  m_Data.GetParticleEventList(mover, szAnimation, t, bTimedOnly, m_PendingTriggers, m_Objects, m_bVisible, m_byVisibleLevel);
  // Making the objects asks the character's overrides and moves the objects: the component
  // taken off, or its lists filled anew (the name may be gone with them), ends the change.
  if (scope.IsTakenAway() || m_iListChanges != changes) return false;
  mover = GetOwnerMover();
  if (!mover) return false;
  const int triggers = GetPendingTriggerCount();
  const int objects = GetObjectCount();
  if (triggers > 0 || objects > 0)
    CDebugLog::GetInstance()->ShowLog(1, "Function Call<GetParticleEventList> After : Owner(%s:%d)-> '%s' Animation has %d Triggers, %d ParticleObjects",
                                      mover->GetName(), (int)mover->GetID(), szAnimation ? szAnimation : "", triggers, objects);
  return true;
}

// ---------------------------------------------------------------- objects

GameParticle_cl* VCharacterParticleComponent::FindAnimationObject(uint32_t handle) const {
  if (handle == 0) return nullptr;
  for (const auto& ref : m_Objects)
    if (SameHandle(ref, handle)) return ref.Get();
  return nullptr;
}

void VCharacterParticleComponent::TakeFromObjects(const GameParticle_cl* pObject) {
  m_Objects.RemoveIf([pObject](const VWeakRef<GameParticle_cl>& r) { return !r.Get() || r.Get() == pObject; });
}

void VCharacterParticleComponent::HideOrKeepFading(const CallOut& scope, GameParticle_cl* pObject) {
  // The object has left the lists: one whose hide throws goes all the same (nothing would let
  // it go later), and the exception goes on.
  bool hidden = false;
  try {
    hidden = pObject->Hide();
  } catch (...) {
    RemoveFromScene(pObject);
    throw;
  }
  // Taken off meanwhile, the component keeps no list that would let the object go later.
  if (hidden || scope.IsTakenAway()) RemoveFromScene(pObject);
  else m_HidingObjects.emplace_back(pObject);
}

void VCharacterParticleComponent::TellThenRemove(GameParticle_cl* pObject, void (*tell)(GameParticle_cl*)) {
  try {
    tell(pObject);
  } catch (...) {
    RemoveFromScene(pObject);
    throw;
  }
  RemoveFromScene(pObject);
}

void VCharacterParticleComponent::HideObject(const CallOut& scope, GameParticle_cl* pObject) {
  if (!pObject) return;
  TakeFromObjects(pObject);
  HideOrKeepFading(scope, pObject);
}

void VCharacterParticleComponent::ClearParticleObject(GameParticle_cl* pObject) {
  if (!pObject) return;
  const CallOut scope(this);
  ClearObject(scope, pObject);
}

void VCharacterParticleComponent::ClearObject(const CallOut& scope, GameParticle_cl* pObject) {
  if (!pObject) return;
  const uint32_t handle = pObject->GetParticleHandle();
  for (size_t i = 0; i < m_ExtraEntries.size(); ++i) {
    if (!SameHandle(m_ExtraEntries[i].m_Object, handle)) continue;
    GameParticle_cl* extra = m_ExtraEntries[i].m_Object.Get();
    ++m_iListChanges;
    m_ExtraEntries.EraseAt(i);
    if (extra != pObject) RemoveFromScene(extra);
    break;
  }
  HideObject(scope, pObject);
}

bool VCharacterParticleComponent::ReleasePendingTriggers(const CallOut& scope, bool bHideObjects) {
  // Each record goes back before its object is hidden (a hide may reach the host, which may
  // fill the list anew or take the component off: then the walk ends and what it did stands).
  const uint32_t changes = ++m_iListChanges;
  for (size_t i = 0; i < m_PendingTriggers.size(); ++i) {
    VParticleTriggerInfo_t* trigger = m_PendingTriggers[i];
    if (!trigger) continue;
    const uint32_t handle = trigger->m_uiParticleHandle;
    m_PendingTriggers[i] = nullptr;
    m_Data.ReleaseTrigger(trigger);
    if (!bHideObjects) continue;
    if (GameParticle_cl* o = FindAnimationObject(handle)) ClearObject(scope, o);
    if (m_iListChanges != changes || scope.IsTakenAway()) return false;
  }
  m_PendingTriggers.clear();
  return true;
}

bool VCharacterParticleComponent::ClearAnimationTriggersAndObjects(const CallOut& scope) {
  ReleasePendingTriggers(scope, false);
  ++m_iListChanges;
  // The lists stay the component's while they are taken down (Base/VInPlaceList.h): the
  // records and objects listed when the clean-up begins leave their list one by one from the
  // front, each just before its call out (a hide may reach the host, which may show or list
  // objects anew, take the component off or throw); those not reached stay listed meanwhile,
  // as they are, and those listed meanwhile stay for the next clean-up. Each shown record goes
  // back to the pool before its object is hidden. A hide that throws ends the clean-up and its
  // exception goes on: what it did not reach is left listed, its records held, for the next
  // clean-up (an animation change, the tear-down, the destruction). Taken off meanwhile, the
  // component was torn down with them.
  const uint64_t objects = m_Objects.Listing();
  const bool whole = m_ShownTriggers.TakeEach([&](VParticleTriggerInfo_t* trigger) {
    const uint32_t handle = trigger->m_uiParticleHandle;
    m_Data.ReleaseTrigger(trigger);
    GameParticle_cl* o = FindAnimationObject(handle);
    if (!o) return true;
    ClearObject(scope, o);
    return !scope.IsTakenAway();
  });
  return whole && m_Objects.TakeEach(objects, [&](const VWeakRef<GameParticle_cl>& ref) {
    GameParticle_cl* o = ref.Get();
    if (!o) return true;
    HideOrKeepFading(scope, o);
    return !scope.IsTakenAway();
  });
}

void VCharacterParticleComponent::ClearAllParticles() {
  const CallOut scope(this);
  ClearAnimationTriggersAndObjects(scope);
}

bool VCharacterParticleComponent::HideObjectsReleasedOnSequenceChange(const CallOut& scope) {
  const uint32_t changes = ++m_iListChanges;
  for (size_t i = m_Objects.size(); i-- > 0;) {
    if (i >= m_Objects.size()) continue;
    GameParticle_cl* o = m_Objects[i].Get();
    if (!o || !o->GetRemoveWhenSequenceChanged()) continue;
    HideObject(scope, o);
    if (m_iListChanges != changes || scope.IsTakenAway()) return false;
  }
  return true;
}

bool VCharacterParticleComponent::EmptyHidingList(const CallOut& scope) {
  ++m_iListChanges;
  // The fading objects listed when the clean-up begins are told to finish and go, each taken
  // off the list just before (a host's particle kind hears it: a call out, where the host may
  // let others go, hide objects onto the list or take the component off); the object goes
  // also when it throws there, and the exception goes on with the others still listed.
  return m_HidingObjects.TakeEach([&](const VWeakRef<GameParticle_cl>& ref) {
    GameParticle_cl* o = ref.Get();
    if (!o) return true;
    TellThenRemove(o, [](GameParticle_cl* p) {
      p->SetRemoveWhenFinished(true);
      p->SetFinished();
    });
    return !scope.IsTakenAway();
  });
}

void VCharacterParticleComponent::ClearAlwaysContainerData(bool bForce) {
  const CallOut scope(this);
  ClearAlwaysObjects(scope, bForce);
}

bool VCharacterParticleComponent::ClearAlwaysObjects(const CallOut& scope, bool bForce) {
  ++m_iListChanges;
  for (VParticleTriggerInfo_t*& trigger : m_AlwaysTriggers) {
    m_Data.ReleaseTrigger(trigger);
    trigger = nullptr;
  }
  m_AlwaysTriggers.clear();
  // The objects listed when the clean-up begins leave the list one by one from the front, each
  // just before its hide (Base/VInPlaceList.h: a hide may reach the host, which may list
  // objects anew, take the component off or throw); those not reached stay listed meanwhile,
  // and a hide that throws leaves them listed for the next clean-up. Taken off meanwhile, the
  // component was torn down with them: the clean-up ends.
  return m_AlwaysObjects.TakeEach([&](const VWeakRef<GameParticle_cl>& ref) {
    GameParticle_cl* o = ref.Get();
    if (!o) return true;
    if (bForce) {
      RemoveFromScene(o);
      return true;
    }
    HideOrKeepFading(scope, o);
    return !scope.IsTakenAway();
  });
}

void VCharacterParticleComponent::UpdateAlwaysContainerData(uint32_t oldMask, uint32_t newMask) {
  const auto* list = m_Data.GetEvents().Find(CharacterParticleDataManager::ANIMATION_OF_ALL);
  if (!list) return;
  // The first-word tests of the filter test.
  auto filtered = [](uint32_t w1, uint32_t mask) {
    if (w1 == 0 || mask == 0) return false;
    if ((w1 & 0xFFFFu) && !(w1 & mask & 0xFFFFu)) return true;
    if ((w1 & 0xFF000000u) && (mask & 0xFF000000u) && !(w1 & mask & 0xFF000000u)) return true;
    if ((w1 & 0x00FF0000u) && (mask & 0x00FF0000u) && !(w1 & mask & 0x00FF0000u)) return true;
    return false;
  };
  if (m_AlwaysTriggers.size() < list->size()) m_AlwaysTriggers.resize(list->size(), nullptr);
  // Making and showing an object may reach the host (the character's overrides, a prefab's
  // entities, the object's move): the walk takes each event's values first, asks for the
  // events again after each object and ends once they or the lists were replaced meanwhile,
  // or the component was taken off.
  const CallOut scope(this);
  const uint32_t changes = ++m_iListChanges;
  const uint32_t events = m_Data.GetChangeCount();
  for (size_t i = 0; i < list->size() && i < m_AlwaysTriggers.size(); ++i) {
    const VCharacterParticleDataInfo_t& info = (*list)[i];
    const bool before = filtered(info.m_dwFilterData[0], oldMask);
    const bool after = filtered(info.m_dwFilterData[0], newMask);
    if (before && !after) {
      const VCharacterParticleDataInfo_t event = info;
      const auto* asked = list;
      const size_t count = m_AlwaysObjects.size();
      const uint32_t handle = CharacterParticleDataManager::CreateParticleObject(m_Owner.Get(), event, m_AlwaysObjects);
      if (scope.IsTakenAway()) return;
      list = m_Data.GetEvents().Find(CharacterParticleDataManager::ANIMATION_OF_ALL);
      if (list != asked || m_iListChanges != changes || m_Data.GetChangeCount() != events) return;
      if (handle == 0 || m_AlwaysObjects.size() != count + 1) continue;
      if (m_AlwaysTriggers[i]) m_Data.ReleaseTrigger(m_AlwaysTriggers[i]);
      m_AlwaysTriggers[i] = m_Data.AllocTrigger((int)i, event, handle);
      GameParticle_cl* o = m_AlwaysObjects.back().Get();
      if (!o) continue;
      o->Show();
      if (m_iListChanges != changes || scope.IsTakenAway()) return;
      o->SetRemoveWhenFinished(false);
      list = m_Data.GetEvents().Find(CharacterParticleDataManager::ANIMATION_OF_ALL);
      if (list != asked || m_Data.GetChangeCount() != events) return;
    } else if (!before && after && m_AlwaysTriggers[i]) {
      const uint32_t handle = m_AlwaysTriggers[i]->m_uiParticleHandle;
      for (size_t k = 0; k < m_AlwaysObjects.size(); ++k) {
        if (!SameHandle(m_AlwaysObjects[k], handle)) continue;
        GameParticle_cl* o = m_AlwaysObjects[k].Get();
        m_AlwaysObjects.EraseAt(k);
        const auto* asked = list;
        HideOrKeepFading(scope, o);
        if (scope.IsTakenAway()) return;
        list = m_Data.GetEvents().Find(CharacterParticleDataManager::ANIMATION_OF_ALL);
        if (list != asked || m_iListChanges != changes || m_Data.GetChangeCount() != events) return;
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- the frame update

void VCharacterParticleComponent::EndShownObject(const CallOut& scope, GameParticle_cl* o) {
  if (!o || o->IsDead()) return;
  if (o->GetFadeOutTime() > 0.0f) o->DoFadeOut();
  else ClearObject(scope, o);
}

bool VCharacterParticleComponent::EndUnreachedShownTriggers(const CallOut& scope) {
  // An end at or after the loop's length is never reached by a frame of the pass.
  // Those ending at or before their start wait for the wrap in the end step; those
  // without an end stay until the animation changes.
  auto timed = [](const VParticleTriggerInfo_t* trigger) {
    return trigger->m_fEndTime != VCharacterParticleDataInfo_t::END_NEVER && trigger->m_fEndTime > trigger->m_fStartTime;
  };
  // The objects end first (each end may reach the host, which may take the list down, fill
  // it anew or take the component off: the walk ends then), the records go back afterwards.
  const uint32_t changes = ++m_iListChanges;
  for (size_t i = 0; i < m_ShownTriggers.size(); ++i) {
    VParticleTriggerInfo_t* trigger = m_ShownTriggers[i];
    if (!timed(trigger)) continue;
    EndShownObject(scope, FindAnimationObject(trigger->m_uiParticleHandle));
    if (m_iListChanges != changes || scope.IsTakenAway()) return false;
  }
  m_ShownTriggers.RemoveIf([&](VParticleTriggerInfo_t* trigger) {
    if (!timed(trigger)) return false;
    m_Data.ReleaseTrigger(trigger);
    return true;
  });
  return true;
}

bool VCharacterParticleComponent::ShowTriggeredObject(const CallOut& scope, GameParticle_cl* o) {
  o->Show();
  if (scope.IsTakenAway()) return false;
  VisParticleEffect_cl* effect = o->GetParticleEffect();
  if (effect && (m_iPostProcessMask & GameParticle_cl::POSTPROCESS_BOSS_DEATH)) {
    VQuenvarelSceneManager::GetInstance()->AddBossDepthDirection(*effect);
    o->SetPostProcessEffect(GameParticle_cl::POSTPROCESS_BOSS_DEATH);
  } else if (effect && (m_iPostProcessMask & GameParticle_cl::POSTPROCESS_SCREEN_FOCUSING)) {
    VQuenvarelSceneManager::GetInstance()->AddScreenFocusing(effect);
    o->SetPostProcessEffect(GameParticle_cl::POSTPROCESS_SCREEN_FOCUSING);
  }
  if (CMover* anchor = vdynamic_cast<CMover>(o->GetAnchorEntity())) {
    if (o->GetApplyAnimSpeed() && effect)
      for (int g = 0; g < effect->GetParticleGroupCount(); ++g)
        if (ParticleGroupBase_cl* group = effect->GetParticleGroup(g)) group->SetTimeScale(anchor->GetAnimSpeed());
    const hkvVec3 scale = o->GetParticleScale();
    const hkvVec3& s = anchor->GetScaling();
    o->SetParticleScale(hkvVec3(s.x * scale.x, s.y * scale.y, s.z * scale.z));
  }
  if (o->GetFadeInTime() > 0.0f) o->DoFadeIn();
  return true;
}

void VCharacterParticleComponent::Update() {
  if (!m_Owner.Get() || !m_spAnimControl || !m_bPostInitDone) return;
  // Showing, hiding, ending and moving an object may reach the host (a prefab's entities,
  // the character's overrides, what hears the object's move). Each step writes its lists
  // before it calls out, and the update ends when the component was taken off, or the lists
  // were taken down or filled anew meanwhile (an animation change, another update): the next
  // frame goes on with those.
  const CallOut scope(this);
  const float t = m_spAnimControl->GetCurrentSequenceTime();
  ++m_iListChanges;

  // 1. The animation wrapped: the timed events start again. Records still pending
  // (their start fell after the last frame of the pass) go back with their unshown objects.
  if ((m_spAnimControl->GetFlags() & VANIMCTRL_LOOP) && t < m_fLastAnimationTime) {
    if (!ReleasePendingTriggers(scope, true) || !EndUnreachedShownTriggers(scope) || !HideObjectsReleasedOnSequenceChange(scope)) return;
    if (!MakeEventObjects(scope, m_strCurrentSequenceName, 0.0f, true)) return;
  }
  const uint32_t changes = m_iListChanges;
  auto changed = [&] { return m_iListChanges != changes || scope.IsTakenAway(); };

  // 2. Dead, rubbish and overdue objects go.
  for (size_t i = m_Objects.size(); i-- > 0;) {
    if (i >= m_Objects.size()) continue;
    GameParticle_cl* o = m_Objects[i].Get();
    if (!o) {
      m_Objects.EraseAt(i);
      continue;
    }
    if (o->IsDead() || o->IsTrashParticle() || (o->GetShouldRemove() && o->GetCurTime() >= o->GetRemoveGuaranteeTime())) {
      ClearObject(scope, o);
      if (changed()) return;
    }
  }

  // 3. Objects whose start the animation reached are shown; the record is listed as shown
  // before its object shows.
  if (t > m_fLastAnimationTime) {
    for (size_t i = 0; i < m_PendingTriggers.size(); ++i) {
      VParticleTriggerInfo_t* trigger = m_PendingTriggers[i];
      if (!trigger) continue;
      GameParticle_cl* o = FindAnimationObject(trigger->m_uiParticleHandle);
      if (!o || o->IsDead()) continue;
      if (m_fForcedFarClipDist != 0.0f)
        if (VisParticleEffect_cl* effect = o->GetParticleEffect())
          for (int g = 0; g < effect->GetParticleGroupCount(); ++g)
            if (ParticleGroupBase_cl* group = effect->GetParticleGroup(g); group && !group->IsFinished())
              group->m_fFarClipDistance = m_fForcedFarClipDist;
      if (t < trigger->m_fStartTime) continue;
      m_ShownTriggers.push_back(trigger);
      m_PendingTriggers[i] = nullptr;
      if (!ShowTriggeredObject(scope, o) || changed()) return;
    }
  }

  // 4. Extra and condition particles.
  if (!UpdateExtraAndConditionParticles(scope, t) || changed()) return;

  // 5. Shown objects end; the record goes once its object has ended.
  for (size_t i = 0; i < m_ShownTriggers.size();) {
    VParticleTriggerInfo_t* trigger = m_ShownTriggers[i];
    bool release = false;
    if (trigger->m_fEndTime != VCharacterParticleDataInfo_t::END_NEVER) {
      GameParticle_cl* o = FindAnimationObject(trigger->m_uiParticleHandle);
      if (trigger->m_fEndTime <= trigger->m_fStartTime) {
        // Stays until the animation wraps.
        if (!o) {
          release = true;
        } else if (o->IsDead() || (t < m_fLastAnimationTime && (!o->GetUpdateRotationAdd() || o->IsLoopParticle()))) {
          ClearObject(scope, o);
          release = true;
        }
      } else if (t >= trigger->m_fEndTime) {
        EndShownObject(scope, o);
        release = true;
      }
    }
    if (changed()) return;
    if (release) {
      m_Data.ReleaseTrigger(trigger);
      m_ShownTriggers.EraseAt(i);
    } else {
      ++i;
    }
  }

  // 6. Hiding objects follow their anchor while their effect lives.
  for (size_t i = 0; i < m_HidingObjects.size();) {
    GameParticle_cl* o = m_HidingObjects[i].Get();
    VisParticleEffect_cl* effect = o ? o->GetParticleEffect() : nullptr;
    bool live = false;
    for (int g = 0; effect && g < effect->GetParticleGroupCount() && !live; ++g)
      if (ParticleGroupBase_cl* group = effect->GetParticleGroup(g); group && !group->IsFinished()) live = true;
    if (live) {
      o->UpdateAttachment(false);
      if (changed()) return;
      ++i;
    } else {
      RemoveFromScene(o);
      m_HidingObjects.EraseAt(i);
    }
  }

  m_fLastAnimationTime = t;
}

// ---------------------------------------------------------------- data and counts

bool VCharacterParticleComponent::GetParticleDataList(const char* animation, std::vector<VCharacterParticleDataInfo_t>& out) const {
  return m_Data.GetParticleDataList(animation, out);
}

int VCharacterParticleComponent::SetParticleDataList(const char* animation, const std::vector<VCharacterParticleDataInfo_t>& list) {
  return m_Data.SetParticleDataList(animation, list);
}

void VCharacterParticleComponent::ResetParticleDataManager(const CharacterParticleDataManager* pOther) {
  ReplaceData([this, pOther] {
    m_Data.Clear();
    m_Data.Clone(pOther);
  });
}

void VCharacterParticleComponent::ReplaceData(const std::function<void()>& replace) {
  ++m_iListChanges;  // the records are taken again: walks holding one end
  // Every list that holds records of the pool, and a copy of each record it holds.
  auto eachHolder = [this](auto&& visit) {
    for (VParticleTriggerInfo_t*& r : m_PendingTriggers) visit(r);
    for (VParticleTriggerInfo_t*& r : m_ShownTriggers) visit(r);
    for (VParticleTriggerInfo_t*& r : m_AlwaysTriggers) visit(r);
  };
  std::vector<VParticleTriggerInfo_t> held;
  eachHolder([&](VParticleTriggerInfo_t* r) {
    if (!r) return;
    held.push_back(*r);
    m_Data.ReleaseTrigger(r);
  });
  replace();
  // The same records again, from the new pool, in the same places.
  size_t next = 0;
  eachHolder([&](VParticleTriggerInfo_t*& r) {
    if (!r) return;
    const VParticleTriggerInfo_t& was = held[next++];
    r = m_Data.AllocTrigger();
    if (!r) return;  // never more than the pool holds: they all came from it
    const int32_t index = r->m_iPoolIndex;
    *r = was;
    r->m_iPoolIndex = index;
  });
}

namespace {
int Alive(const VGameParticleList& list) {
  int n = 0;
  for (const auto& r : list) n += r.Get() ? 1 : 0;
  return n;
}
GameParticle_cl* AliveAt(const VGameParticleList& list, int i) {
  for (const auto& r : list)
    if (GameParticle_cl* o = r.Get(); o && i-- == 0) return o;
  return nullptr;
}
}  // namespace

int VCharacterParticleComponent::GetObjectCount() const { return Alive(m_Objects); }
int VCharacterParticleComponent::GetAlwaysObjectCount() const { return Alive(m_AlwaysObjects); }
int VCharacterParticleComponent::GetHidingObjectCount() const { return Alive(m_HidingObjects); }
GameParticle_cl* VCharacterParticleComponent::GetObject(int i) const { return AliveAt(m_Objects, i); }
GameParticle_cl* VCharacterParticleComponent::GetAlwaysObject(int i) const { return AliveAt(m_AlwaysObjects, i); }

int VCharacterParticleComponent::GetPendingTriggerCount() const {
  return (int)std::count_if(m_PendingTriggers.begin(), m_PendingTriggers.end(), [](const VParticleTriggerInfo_t* t) { return t != nullptr; });
}
