// A trigger of the outside action data: something that happens at a time of
// an animation. The kind (0..39) names the trigger class; the classes whose
// values the library reads (attack judgements, summons, sound plays) keep them
// as typed members, read once from the file.
#pragma once

#include <cstdint>
#include <string>

#include "Base/VString.h"

class TiXmlElement;
class VActionValueReader;

enum eActionTriggerKind {
  CAMERA_SHAKING_TRIGGER = 0, SOUND_PLAY_TRIGGER, EXTRA_INPUT_TRIGGER, ATTACK_JUDGMENT_TRIGGER, CHARGING_INPUT_TRIGGER,
  USER_DATA_TRIGGER, TRAJECTORY_TRIGGER, SCREEN_BLUR_TRIGGER, MOVING_INPUT_TRIGGER, ALPHA_BLENDING_TRIGGER,
  JUMP_ATTACK_TRIGGER, CREATE_EFFECT_TRIGGER, SHADER_CHANGE_TRIGGER, DEATH_TRIGGER, INVISIBLE_TRIGGER,
  WARP_TO_POINT_TRIGGER, SUMMON_MONSTER_TRIGGER, LUA_FUNCTION_CALL_TRIGGER, AKASHIC_TRIGGER, MESH_ATTACHMENT_TRIGGER,
  CAMERA_ZOOM_TRIGGER, SUBORDINATION_COMBO_TRIGGER, ATTACH_TO_ATTACKER_TRIGGER, ANIM_SPEED_TRIGGER, COUNTER_ATTACK_TRIGGER,
  DEFENSE_TYPE_TRIGGER, ATTACK_JUNCTION_TRIGGER, INPUT_FLAG_TRIGGER, DEATH_SHADER_TRIGGER, CHARACTER_CAMERA_LOCK_TRIGGER,
  DETACH_TRIGGER, SHADER_EFFECT_TRIGGER, CAMERA_ANIM_TRIGGER, COLLISION_CHANGE_TRIGGER, CAMERA_FOV_TRIGGER,
  AUTO_ROTATION_TRIGGER, RANDOM_SUMMON_TRIGGER, LINK_SKILL_TRIGGER, CHECK_ATTACK_SKILL_TRIGGER, DEL_SUMMON_MONSTER_TRIGGER,
  ACTION_TRIGGER_KIND_COUNT
};

class VISION_APIFUNC ActionTrigger {
 public:
  explicit ActionTrigger(uint8_t kind) : m_byKind(kind) {}
  virtual ~ActionTrigger();

  // The class name of a kind ("AttackJudgmentTrigger"); null outside 0..39.
  static const char* GetKindName(int kind);
  // Builds the trigger of an element's "kind" with all its values; null (error
  // text naming the attribute set) when any value is malformed or out of range.
  static ActionTrigger* CreateFromXml(const TiXmlElement* e, std::string* pError);

  uint8_t m_byKind;
  int16_t m_sAttackJudgmentNumber = 0;  // numbered by the trigger detection
  VString m_sName;
  float m_fStartTime = 0.0f, m_fEndTime = 0.0f;
  uint32_t m_dwFilter1 = 0, m_dwFilter2 = 0, m_dwFilter3 = 0;

 protected:
  // Reads the kind's own values; false (with the reader's error) on a bad one.
  virtual bool ReadKindValues(VActionValueReader&) { return true; }
};
