/*
 * Builds a trigger from its XML element. CreateFromXml reads the kind first, creates the matching
 * class, reads the values common to all triggers, then lets the virtual ReadKindValues read the
 * rest through the same VActionValueReader. That reader keeps the first error, so it is tested
 * only at the points where a failure must stop the work.
 */
#include "EnginePlugin/ActionData/ActionTrigger.h"

#include <tinyxml.h>

#include <memory>

#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
#include "EnginePlugin/ActionData/SoundPlayTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VActionValueReader.h"

namespace {
// Indexed by kind, so the order must match eActionTriggerKind: entry 3 is "AttackJudgmentTrigger",
// as ATTACK_JUDGMENT_TRIGGER is 3.
const char* const kKindNames[ACTION_TRIGGER_KIND_COUNT] = {
    "CameraShakingTrigger", "SoundPlayTrigger", "ExtraInputTrigger", "AttackJudgmentTrigger", "ChargingInputTrigger",
    "UserDataTrigger", "TrajectoryTrigger", "ScreenBlurTrigger", "MovingInputTrigger", "AlphaBlendingTrigger",
    "JumpAttackTrigger", "CreateEffectTrigger", "ShaderChangeTrigger", "DeathTrigger", "InvisibleTrigger",
    "WarpToPointTrigger", "SummonMonsterTrigger", "LuaFunctionCallTrigger", "AkashicTrigger", "MeshAttachmentTrigger",
    "CameraZoomTrigger", "SubordinationComboTrigger", "AttachToAttackerTrigger", "AnimSpeedTrigger", "CounterAttackTrigger",
    "DefenseTypeTrigger", "AttackJunctionTrigger", "InputFlagTrigger", "DeathShaderTrigger", "CharacterCameraLockTrigger",
    "DetachTrigger", "ShaderEffectTrigger", "CameraAnimTrigger", "CollisionChangeTrigger", "CameraFOVTrigger",
    "AutoRotationTrigger", "RandomSummonTrigger", "LinkSkillTrigger", "CheckAttackSkillTrigger", "DelSummonMonsterTrigger"};

}  // namespace

ActionTrigger::~ActionTrigger() = default;

const char* ActionTrigger::GetKindName(int kind) { return kind >= 0 && kind < ACTION_TRIGGER_KIND_COUNT ? kKindNames[kind] : nullptr; }

ActionTrigger* ActionTrigger::CreateFromXml(const TiXmlElement* e, std::string* pError) {
  const char* name = e->Attribute("name");
  VActionValueReader reader(e, name);
  int64_t kind = -1;
  // The kind is required because it selects the class; the range 0 to 39 also makes the uint8_t
  // cast below lossless.
  if (!reader.Integer("kind", 0, ACTION_TRIGGER_KIND_COUNT - 1, kind, true).IsOk()) {
    if (pError) *pError = reader.GetError();
    return nullptr;
  }
  std::unique_ptr<ActionTrigger> t;
  switch (kind) {
    case SOUND_PLAY_TRIGGER: t = std::make_unique<SoundPlayTrigger>(); break;
    case ATTACK_JUDGMENT_TRIGGER: t = std::make_unique<AttackJudgmentTrigger>(); break;
    case SUMMON_MONSTER_TRIGGER: t = std::make_unique<SummonMonsterTrigger>(); break;
    case RANDOM_SUMMON_TRIGGER: t = std::make_unique<RandomSummonTrigger>(); break;
    // Kinds without a class here, such as 0, become a plain ActionTrigger, whose ReadKindValues
    // accepts the element without reading more.
    default: t = std::make_unique<ActionTrigger>((uint8_t)kind); break;
  }
  t->m_sName = name ? name : "";
  reader.Time("start", t->m_fStartTime)
      .Time("end", t->m_fEndTime)
      .Integer("filter1", t->m_dwFilter1)
      .Integer("filter2", t->m_dwFilter2)
      .Integer("filter3", t->m_dwFilter3);
  // On failure the unique_ptr destroys the half-filled trigger.
  if (!reader.IsOk() || !t->ReadKindValues(reader)) {
    if (pError) *pError = reader.GetError();
    return nullptr;
  }
  // Ownership passes to the caller.
  return t.release();
}
