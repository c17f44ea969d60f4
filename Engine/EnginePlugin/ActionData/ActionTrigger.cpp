#include "EnginePlugin/ActionData/ActionTrigger.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cmath>

#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"

namespace {
const char* const kKindNames[ACTION_TRIGGER_KIND_COUNT] = {
    "CameraShakingTrigger", "SoundPlayTrigger", "ExtraInputTrigger", "AttackJudgmentTrigger", "ChargingInputTrigger",
    "UserDataTrigger", "TrajectoryTrigger", "ScreenBlurTrigger", "MovingInputTrigger", "AlphaBlendingTrigger",
    "JumpAttackTrigger", "CreateEffectTrigger", "ShaderChangeTrigger", "DeathTrigger", "InvisibleTrigger",
    "WarpToPointTrigger", "SummonMonsterTrigger", "LuaFunctionCallTrigger", "AkashicTrigger", "MeshAttachmentTrigger",
    "CameraZoomTrigger", "SubordinationComboTrigger", "AttachToAttackerTrigger", "AnimSpeedTrigger", "CounterAttackTrigger",
    "DefenseTypeTrigger", "AttackJunctionTrigger", "InputFlagTrigger", "DeathShaderTrigger", "CharacterCameraLockTrigger",
    "DetachTrigger", "ShaderEffectTrigger", "CameraAnimTrigger", "CollisionChangeTrigger", "CameraFOVTrigger",
    "AutoRotationTrigger", "RandomSummonTrigger", "LinkSkillTrigger", "CheckAttackSkillTrigger", "DelSummonMonsterTrigger"};

bool ParseUInt(const char* s, uint32_t& out) {
  if (!s) return true;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 0);
  if (end == s || *end != 0 || v > 0xFFFFFFFFull || *s == '-') return false;
  out = (uint32_t)v;
  return true;
}
bool ParseTime(const char* s, float& out) {
  if (!s) return true;
  char* end = nullptr;
  float v = std::strtof(s, &end);
  if (end == s || *end != 0 || !std::isfinite(v) || v < 0.0f) return false;
  out = v;
  return true;
}
}  // namespace

const char* ActionTrigger::GetKindName(int kind) { return kind >= 0 && kind < ACTION_TRIGGER_KIND_COUNT ? kKindNames[kind] : nullptr; }

ActionTrigger* ActionTrigger::CreateFromXml(const TiXmlElement* e, std::string* pError) {
  int kind = -1;
  if (e->QueryIntAttribute("kind", &kind) != TIXML_SUCCESS || !GetKindName(kind)) {
    if (pError) *pError = "trigger without a valid kind";
    return nullptr;
  }
  ActionTrigger* t;
  switch (kind) {
    case ATTACK_JUDGMENT_TRIGGER: t = new AttackJudgmentTrigger(); break;
    case SUMMON_MONSTER_TRIGGER: t = new SummonMonsterTrigger(); break;
    case RANDOM_SUMMON_TRIGGER: t = new RandomSummonTrigger(); break;
    default: t = new ActionTrigger((uint8_t)kind); break;
  }
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) t->m_Params[a->Name()] = a->Value();
  const char* name = e->Attribute("name");
  t->m_sName = name ? name : "";
  bool ok = ParseTime(e->Attribute("start"), t->m_fStartTime) && ParseTime(e->Attribute("end"), t->m_fEndTime) &&
            ParseUInt(e->Attribute("filter1"), t->m_dwFilter1) && ParseUInt(e->Attribute("filter2"), t->m_dwFilter2) &&
            ParseUInt(e->Attribute("filter3"), t->m_dwFilter3);
  if (!ok) {
    if (pError) *pError = std::string("bad time or filter in trigger '") + t->m_sName.AsChar() + "'";
    delete t;
    return nullptr;
  }
  if (!t->ReadKindValues(e, pError)) {
    delete t;
    return nullptr;
  }
  return t;
}

const char* ActionTrigger::GetParamString(const char* name, const char* def) const {
  auto it = m_Params.find(name);
  return it == m_Params.end() ? def : it->second.c_str();
}

float ActionTrigger::GetParamFloat(const char* name, float def) const {
  auto it = m_Params.find(name);
  if (it == m_Params.end()) return def;
  char* end = nullptr;
  float v = std::strtof(it->second.c_str(), &end);
  return end != it->second.c_str() && std::isfinite(v) ? v : def;
}

int ActionTrigger::GetParamInt(const char* name, int def) const {
  auto it = m_Params.find(name);
  if (it == m_Params.end()) return def;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 0);
  return end != it->second.c_str() && v >= INT32_MIN && v <= INT32_MAX ? (int)v : def;
}
