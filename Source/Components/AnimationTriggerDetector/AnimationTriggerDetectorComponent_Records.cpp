// The records an animation start writes into the character's action queue: one
// per trigger that passes the character's filter state (the random choice among
// grouped attack judgements first), and one per sound event of the animation's
// sound-action table.
#include <cstring>

#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Base/VPathHelper.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/AnimationTriggerDetector/FilteringMask.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/SoundPlayTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VAnimationInfo.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Plugin/FmodEventLoader.h"
#include "Plugin/SystemOption.h"

namespace {
// The record kind of each trigger kind (-1: no record).
constexpr int8_t kRecordKind[ACTION_TRIGGER_KIND_COUNT] = {
    2,  7,  -1, 1,  35, 18, 12, 15, 16, 17,  // 0..9
    19, 20, 22, 23, 24, 25, 26, 27, 28, 29,  // 10..19
    30, 31, 32, 33, 34, 36, 37, 38, 39, 40,  // 20..29
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50,  // 30..39
};
constexpr int RECORD_TRAJECTORY_END = 13;
constexpr int RECORD_SOUND = 7;
// A summon of mode 1 is queued this much before its time.
constexpr float SUMMON_LEAD = 0.03f;
// The value of parameters the host fills in later.
constexpr float UNSET_VALUE = -1000.0f;
// Equaliser sound codes are written into a buffer of this size.
constexpr int CODE_NAME_SIZE = 128;

VString FileKey(const char* triggerFile) { return VPathHelper::GetFilenameNoExt(triggerFile); }

void Queue(CMover* owner, tagACTION_BUFFER& record) { (void)owner->GetActionBuffer().Add(record); }

// The draw of a group: the entry of the random table at the character's running
// index, which each draw advances.
int GroupDraw(CMover* character) { return SystemOption::GetInstance()->nTrapRand(character->GetRandomTrapIndex()); }
}  // namespace

void AnimationTriggerDetectorComponent::MakeGroupFilteringData(CMover* pCharacter, const VAnimationInfo* pAnimation,
                                                               std::map<int, SGroupID>& groups) {
  if (!pCharacter || !pAnimation) return;
  for (int t = 0; t < pAnimation->GetTriggerCount(); ++t) {
    auto* judgment = dynamic_cast<const AttackJudgmentTrigger*>(pAnimation->GetTrigger(t));
    if (!judgment || judgment->m_byKind != ATTACK_JUDGMENT_TRIGGER || judgment->m_sGroup <= 0) continue;
    auto it = groups.find(judgment->m_sGroup);
    if (it == groups.end()) groups[judgment->m_sGroup] = SGroupID{judgment->m_sGroup, 1, 0, -1};
    else ++it->second.m_iCount;
  }
  for (auto& g : groups) g.second.m_iChosen = GroupDraw(pCharacter) % g.second.m_iCount;
}

void AnimationTriggerDetectorComponent::BuildActionBuffer(const VAnimationInfo* pAnimation) {
  CMover* owner = m_Owner.Get();
  if (!owner || !pAnimation) return;
  // The character's own code runs for some records (its sampling data): should it take
  // this component off or change its action data, no record of the old data is queued.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  const VSmartPtr<VActionData> data = m_spActionData;  // held: the animation walked is its
  std::map<int, SGroupID> groups;
  MakeGroupFilteringData(owner, pAnimation, groups);
  for (int t = 0; t < pAnimation->GetTriggerCount(); ++t) {
    ActionTrigger* trigger = pAnimation->GetTrigger(t);
    if (!trigger) continue;
    if (trigger->m_byKind == ATTACK_JUDGMENT_TRIGGER) {
      auto* judgment = dynamic_cast<const AttackJudgmentTrigger*>(trigger);
      auto it = judgment ? groups.find(judgment->m_sGroup) : groups.end();
      // Only the chosen judgement of a group produces a record.
      if (it != groups.end() && ++it->second.m_iSeen != it->second.m_iChosen) continue;
    }
    if (IsFiltering(trigger->m_dwFilter1, trigger->m_dwFilter2, trigger->m_dwFilter3)) continue;
    AddTriggerRecords(owner, trigger);
    if (scope.IsTakenAway() || m_Owner.Get() != owner || m_spActionData.GetPtr() != data.GetPtr()) return;
  }
}

void AnimationTriggerDetectorComponent::AddTriggerRecords(CMover* owner, ActionTrigger* trigger) {
  if (trigger->m_byKind >= ACTION_TRIGGER_KIND_COUNT || kRecordKind[trigger->m_byKind] < 0) return;
  tagACTION_BUFFER record;
  float time = trigger->m_fStartTime;
  if (trigger->m_byKind == SUMMON_MONSTER_TRIGGER) {
    auto* summon = dynamic_cast<const SummonMonsterTrigger*>(trigger);
    if (summon && summon->m_iSummonMode == 1) time = time - SUMMON_LEAD > 0.0f ? time - SUMMON_LEAD : 0.0f;
  }
  record.Set((uint8_t)kRecordKind[trigger->m_byKind], time);
  switch (trigger->m_byKind) {
    case SOUND_PLAY_TRIGGER:
      record.AddValue((int32_t)0);
      // The host plays the event from the project of the animation's sound table.
      if (auto* sound = dynamic_cast<SoundPlayTrigger*>(trigger)) sound->m_sProjectName = m_pSoundTable ? m_pSoundTable->m_sProjectName : VString();
      break;
    case ATTACK_JUDGMENT_TRIGGER:
      record.AddValue(trigger->m_sAttackJudgmentNumber);
      record.AddValue((int32_t)0);
      record.AddValue((uint8_t)1);
      record.AddValue((uint8_t)1);
      record.AddValue(UNSET_VALUE);
      break;
    case CREATE_EFFECT_TRIGGER:
      record.AddValue((int32_t)0);
      record.AddValue(UNSET_VALUE);
      break;
    default:
      break;
  }
  record.m_pTrigger = trigger;
  Queue(owner, record);
  if (trigger->m_byKind != TRAJECTORY_TRIGGER) return;

  tagACTION_BUFFER end(RECORD_TRAJECTORY_END, trigger->m_fEndTime);
  end.m_pTrigger = trigger;
  Queue(owner, end);
  // The samples of the trajectory lie next to the action data.
  const VString dir = VPathHelper::GetFileDir(m_sTriggerFile);
  VString path;
  if (dir.IsEmpty()) path.Format("%s.sdf", trigger->m_sName.AsChar());
  else path.Format("%s/%s.sdf", dir.AsChar(), trigger->m_sName.AsChar());
  AnimationTriggerController& samples = AnimationTriggerController::GlobalManager();
  if (samples.LoadSamplingFile(path)) owner->SetSamplingData(samples.GetCurrentFile());
}

void AnimationTriggerDetectorComponent::BuildSoundActionBuffer(const char* animationName, bool visible) {
  CMover* owner = m_Owner.Get();
  if (!owner) return;
  // The character's equaliser code is its override (a call out): taken off meanwhile, the
  // component looks for no table and queues nothing.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  if (!m_pSoundTable) {
    char code[CODE_NAME_SIZE] = {};
    owner->GetEqualizerSfxCodeName(code);
    if (scope.IsTakenAway()) return;
    code[CODE_NAME_SIZE - 1] = '\0';
    m_pSoundTable = GetFmodEventLoader()->Find(FileKey(m_sTriggerFile), code);
    if (!m_pSoundTable) return;
  }
  const FmodEventAnimation* anim = m_pSoundTable->FindAnimation(animationName);
  if (!anim) return;
  for (const auto& e : anim->m_Events) {
    if (IsFiltering(e->m_dwFilterData[0], e->m_dwFilterData[1], e->m_dwFilterData[2])) continue;
    if (e->m_iPromotionLevelLimit > m_iPromotionLevel) continue;
    if (!e->m_bDontStopWhenHide && !visible) continue;
    tagACTION_BUFFER record(RECORD_SOUND, e->m_fStartTime);
    record.AddValue((int32_t)0);
    record.AddString(m_pSoundTable->m_sProjectName);
    record.AddString(e->m_sSoundEventName);
    record.AddString(e->m_sAttachBone);
    record.AddString(e->m_sLinkTrigger);
    record.AddValue((int32_t)e->m_iLinkTriggerType);
    record.AddValue((uint8_t)(e->m_bOnlyPlayOne ? 1 : 0));
    record.AddValue(e->m_fFadeOutTime);
    record.AddValue((int32_t)e->m_iPromotionLevelLimit);
    record.AddValue((uint8_t)(e->m_bDontStopWhenHide ? 1 : 0));
    Queue(owner, record);
  }
}

void AnimationTriggerDetectorComponent::LoadSoundActionFile(const VAnimationInfo*) {
  // The character's equaliser answers are its overrides (calls out); nothing of the
  // component is touched after them.
  VCallOutScope<AnimationTriggerDetectorComponent> scope(this);
  const VString key = FileKey(m_sTriggerFile);
  VString path;
  path.Format("Sounds\\ActionData\\%s.xml", key.AsChar());
  if (!VFileAccessManager::GetInstance().Exists(path)) return;
  FmodEventLoader* loader = GetFmodEventLoader();
  if (!loader->IsLoad(key, nullptr)) loader->LoadFromXML(path, nullptr);
  CMover* owner = m_Owner.Get();
  if (!owner || !owner->IsHaveEqualizerInfo()) return;
  char code[CODE_NAME_SIZE] = {};
  owner->GetEqualizerSfxCodeName(code);
  code[CODE_NAME_SIZE - 1] = '\0';
  if (loader->IsLoad(key, code)) return;
  path.Format("Sounds\\ActionData\\%s.xml", code);
  loader->LoadFromXML(path, code);
}
