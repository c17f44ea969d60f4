#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/AnimationTriggerDetector/FilteringMask.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/FmodEventInfo.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/VisBaseEntity_cl.h"

V_IMPLEMENT_SERIAL(AnimationTriggerDetectorComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(AnimationTriggerDetectorComponent, VTypedObject, "Animation Trigger detect Component. Can be attached to any VisBaseEntity_cl.", 0,
                "AnimationTriggerDetectorComponent")
  DEFINE_CATEGORY(AnimationTriggerDetectorComponent, "DawnReaver AnimationEventTrigger.")
  DEFINE_VAR_BOOL(AnimationTriggerDetectorComponent, OnReload, "If true, the trigger data file haved to reload.", "FALSE", 0, 0)
  DEFINE_VAR_VSTRING(AnimationTriggerDetectorComponent, TriggerFile, "character action trigger collection file", "", 0, DISPLAY_HINT_FILEPATH,
                     "filepicker(.adf)")
END_VAR_TABLE

namespace {
// The monsters the summons of the initialised components need.
std::vector<uint32_t>& SummonPreloadList() {
  static std::vector<uint32_t> s_List;
  return s_List;
}

void AddSummon(uint32_t id) {
  std::vector<uint32_t>& list = SummonPreloadList();
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

VActionResourceManager* ActionManager() { return VActionResourceManager::GetResourceManagerByName(VActionResourceManager::MANAGER_NAME); }

// Attack judgements of the next animation that has any start at the next multiple of 50, plus 1.
constexpr uint32_t JUDGMENT_BLOCK = 50;
}  // namespace

AnimationTriggerDetectorComponent::AnimationTriggerDetectorComponent(const char* name) {
  if (name) m_sTriggerFile.Format("%s.adf", name);
  else m_sTriggerFile = "trigger file is invalid filename";
  QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.RegisterCallback(this);
}

AnimationTriggerDetectorComponent::~AnimationTriggerDetectorComponent() {
  QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.DeregisterCallback(this);
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this);
  m_AttackJudgments.clear();
  m_spActionData = nullptr;
}

VActionData* AnimationTriggerDetectorComponent::GetActionDataResource() const { return m_spActionData.GetPtr(); }

// ---------------------------------------------------------------- engine component

void AnimationTriggerDetectorComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
  } else {
    ar << (char)1;
  }
}

bool AnimationTriggerDetectorComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instance of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}

void AnimationTriggerDetectorComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  AnimationTriggerDetectorComponentManager& manager = AnimationTriggerDetectorComponentManager::GlobalManager();
  if (pOwner) {
    manager.Add(this);
    m_Owner = vdynamic_cast<CMover>(pOwner);
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(this);
    Init();
  } else {
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this);
    // The character still answers while its data is taken away from it.
    DeInit();
    m_Owner = nullptr;
    manager.Remove(this);  // may drop the last reference: nothing after this
  }
}

void AnimationTriggerDetectorComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  IVObjectComponent::OnVariableValueChanged(pVar, value);
  if (!pVar) return;
  VActionResourceManager* manager = ActionManager();
  if (strcmp(pVar->GetName(), "OnReload") == 0) {
    if (!value || strcmp(value, "True") != 0) return;
    if (manager) {
      if (m_spActionData) manager->RemoveResource(m_spActionData);
      ReleaseActionData();
      Init();
    }
    m_LastShownScope = nullptr;
  } else if (strcmp(pVar->GetName(), "TriggerFile") == 0) {
    if (!value) return;
    if (manager) {
      if (m_spActionData) manager->RemoveResource(m_spActionData);
      ReleaseActionData();
      m_sTriggerFile = value;
      HoldActionData();
    }
    m_LastShownScope = nullptr;
  }
}

// ---------------------------------------------------------------- action data

void AnimationTriggerDetectorComponent::HoldActionData() {
  VActionResourceManager* manager = ActionManager();
  if (!manager) return;
  // The answer is held at once: the old data is let go of first (the character forgets
  // its records of it), and the new one must not rest on the manager alone meanwhile.
  const VSmartPtr<VActionData> data = manager->LoadResource(m_sTriggerFile);
  if (data.GetPtr() == m_spActionData.GetPtr()) return;
  ReleaseActionData();
  m_spActionData = data;
}

void AnimationTriggerDetectorComponent::ReleaseActionData() {
  // The judgements point into the data; the sound table is the old file's.
  m_AttackJudgments.clear();
  m_pSoundTable = nullptr;
  if (!m_spActionData) return;
  // Nor may the character keep pointers into data that may go now: its current
  // motion event and the triggers of its queued records are forgotten.
  if (CMover* owner = m_Owner.Get()) {
    std::unordered_set<const void*> parts;
    for (int a = 0; a < m_spActionData->GetAnimationCount(); ++a) {
      const VAnimationInfo* info = m_spActionData->GetAnimation(a);
      parts.insert(info);
      for (int t = 0; t < info->GetTriggerCount(); ++t) parts.insert(info->GetTrigger(t));
    }
    if (parts.count(owner->GetCurMotionEvent())) owner->SetCurMotionEvent(nullptr);
    CActionBuffer& queue = owner->GetActionBuffer();
    for (int i = 0; i < queue.GetCount(); ++i) {
      tagACTION_BUFFER* r = queue.GetAt(i);
      if (r && r->m_pTrigger && parts.count(r->m_pTrigger)) r->m_pTrigger = nullptr;
    }
    // Delayed projectiles and continuous melee hits of the data go with it.
    owner->ForgetDelayedHitsIf([&](const AttackJudgmentTrigger* t) { return parts.count(t) != 0; });
  }
  m_spActionData = nullptr;
}

void AnimationTriggerDetectorComponent::Init() {
  if (!m_Owner.Get()) return;
  // The sound-action files ask the character's equaliser overrides (calls out): taken
  // off meanwhile, or given other action data, the component numbers nothing further.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  HoldActionData();
  m_LastShownScope = nullptr;
  m_AttackJudgments.clear();
  if (!m_spActionData) return;
  // The data walked is held: its animations stay while the host hears the sound loads.
  const VSmartPtr<VActionData> data = m_spActionData;
  // Every animation asks for the same sound-action file: the disk is asked once.
  VFileAccessManager::LookupCacheScope lookups;
  uint32_t n = 1;
  for (int a = 0; a < data->GetAnimationCount(); ++a) {
    const VAnimationInfo* info = data->GetAnimation(a);
    bool judgments = false;
    for (int t = 0; t < info->GetTriggerCount(); ++t) {
      ActionTrigger* trigger = info->GetTrigger(t);
      if (!trigger) continue;
      if (trigger->m_byKind == ATTACK_JUDGMENT_TRIGGER) {
        trigger->m_sAttackJudgmentNumber = (int16_t)n;
        m_AttackJudgments[n] = trigger;
        ++n;
        judgments = true;
      } else if (trigger->m_byKind == SUMMON_MONSTER_TRIGGER) {
        if (auto* summon = dynamic_cast<SummonMonsterTrigger*>(trigger)) AddSummon(summon->m_dwMonsterID);
      } else if (trigger->m_byKind == RANDOM_SUMMON_TRIGGER) {
        if (auto* summon = dynamic_cast<RandomSummonTrigger*>(trigger))
          for (uint32_t id : summon->m_dwMonsterID) AddSummon(id);
      }
    }
    if (judgments) n = n - n % JUDGMENT_BLOCK + JUDGMENT_BLOCK + 1;
    LoadSoundActionFile(info);
    if (scope.IsTakenAway() || m_spActionData.GetPtr() != data.GetPtr()) return;
  }
}

void AnimationTriggerDetectorComponent::DeInit() {
  m_LastShownScope = nullptr;
  m_pSoundTable = nullptr;
  m_PendingScopes.clear();
  ReleaseActionData();
}

// ---------------------------------------------------------------- the animation change

void AnimationTriggerDetectorComponent::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // A table that goes is forgotten whatever state the component is in.
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete) {
    if (static_cast<VFmodEventLoaderDelete_cl*>(pData)->m_pEventInfo == m_pSoundTable) m_pSoundTable = nullptr;
    return;
  }
  CMover* owner = m_Owner.Get();
  if (!owner || !m_spActionData) return;
  if (pData->m_pSender != &QuenvarelCallbacks::Callbacks.OnSequenceChanged) return;
  auto* change = static_cast<VSequenceChangeDataObject_cl*>(pData);
  if (change->m_pMover != owner) return;
  // The character's own code runs on the way (freezing, clearing its queue, taking
  // sampling data): should it take this component off, change its action data or change
  // the sequence again (a notice of the newer change has then come, or comes next), the
  // change goes no further. The data stays while this runs.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  VSmartPtr<VActionData> data = m_spActionData;
  auto unchanged = [&] {
    return !scope.IsTakenAway() && m_Owner.Get() == owner && m_spActionData == data && !owner->IsSequenceChangeSuperseded(change);
  };
  if (!unchanged()) return;
  m_LastShownScope = nullptr;
  m_PendingScopes.clear();
  const int32_t* f = change->m_iFilter;
  SetFiltering(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  VScopeVisualizer::GlobalManager().RemoveAllScopeVisualByEntity(owner, owner->IsShowHitCollision() ? 0.0f : 1.0f);
  owner->SetFreeze(0);
  if (!unchanged()) return;
  const VAnimationInfo* info = change->m_szAnimationName ? data->FindAnimation(change->m_szAnimationName) : nullptr;
  if (!info) return;
  if (info->m_iMode == ANIMATION_MODE_CLEAR_QUEUE) owner->DeleteActionBuffer();
  if (!unchanged()) return;
  BuildActionBuffer(info);
  if (!unchanged()) return;
  if (!owner->IsStatus(STATUS_NO_SOUND_RECORDS)) BuildSoundActionBuffer(change->m_szAnimationName, owner->GetVisibleBitmask() != 0);
}

// ---------------------------------------------------------------- filters

void AnimationTriggerDetectorComponent::SetFiltering(int a, int b, int c, int d, int v, int e, int f) {
  MakeFilteringMask(a, b, c, d, e, f, m_dwFilterMask[0], m_dwFilterMask[1], m_dwFilterMask[2]);
  m_iPromotionLevel = v;
}

bool AnimationTriggerDetectorComponent::IsFiltering(uint32_t w1, uint32_t w2, uint32_t w3) const {
  return CheckFiltering(m_dwFilterMask[0], m_dwFilterMask[1], m_dwFilterMask[2], w1, w2, w3);
}

// ---------------------------------------------------------------- queries

VString AnimationTriggerDetectorComponent::GetSoundProjectName() const {
  return m_pSoundTable ? m_pSoundTable->m_sProjectName : VString("Sounds/DR_Project");
}

const VAnimationInfo* AnimationTriggerDetectorComponent::GetSequenceOnActiveAnimationTriggerFile(const char* animationName) {
  return m_spActionData && animationName ? m_spActionData->FindAnimation(animationName) : nullptr;
}

ActionTrigger* AnimationTriggerDetectorComponent::GetActionData(int16_t kind, int index, const char* animationName) {
  return RetrieveEvent(kind, index, GetSequenceOnActiveAnimationTriggerFile(animationName));
}

ActionTrigger* AnimationTriggerDetectorComponent::RetrieveEvent(int16_t kind, int index, const VAnimationInfo* pAnimation) {
  for (int t = 0, seen = 0; pAnimation && t < pAnimation->GetTriggerCount(); ++t) {
    ActionTrigger* trigger = pAnimation->GetTrigger(t);
    if (trigger && trigger->m_byKind == kind && seen++ == index) return trigger;
  }
  return nullptr;
}

ActionTrigger* AnimationTriggerDetectorComponent::GetFilteredEvent(int16_t kind, int index, const VAnimationInfo* pAnimation) {
  for (int t = 0, seen = 0; pAnimation && t < pAnimation->GetTriggerCount(); ++t) {
    ActionTrigger* trigger = pAnimation->GetTrigger(t);
    if (!trigger || trigger->m_byKind != kind || IsFiltering(trigger->m_dwFilter1, trigger->m_dwFilter2, trigger->m_dwFilter3)) continue;
    if (seen++ == index) return trigger;
  }
  return nullptr;
}

ActionTrigger* AnimationTriggerDetectorComponent::GetAttackEvent(uint32_t number) const {
  auto it = m_AttackJudgments.find(number);
  return it == m_AttackJudgments.end() ? nullptr : it->second;
}

int AnimationTriggerDetectorComponent::GetActionEventListByType(int16_t kind, std::vector<ActionTrigger*>& out) {
  if (!m_spActionData) return 0;
  for (int a = 0; a < m_spActionData->GetAnimationCount(); ++a) {
    const VAnimationInfo* info = m_spActionData->GetAnimation(a);
    for (int t = 0; t < info->GetTriggerCount(); ++t)
      if (ActionTrigger* trigger = info->GetTrigger(t); trigger && trigger->m_byKind == kind) out.push_back(trigger);
  }
  return (int)out.size();
}

bool AnimationTriggerDetectorComponent::GetPreloadSummonMobList(std::vector<uint32_t>& out) {
  out = SummonPreloadList();
  return !out.empty();
}

void AnimationTriggerDetectorComponent::OnBeforeSceneChange() { SummonPreloadList().clear(); }
