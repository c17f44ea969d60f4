// The records of the character's later attack judgements, as a test hands them over: a
// trigger of a name and judgement number (with the continuous hits' duration and interval),
// and a delayed projectile of a trigger (made with new: the character owns it once handed);
// and the circle of an attack judgement around the character, reaching up and down 1000.
#pragma once

#include <cstdint>

#include "Characters/SDelayedProjectile.h"
#include "Characters/tagATTACK_AREA.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"

inline AttackJudgmentTrigger Trigger(const char* name, int16_t id, float duration = 0, float interval = 0) {
  AttackJudgmentTrigger t;
  t.m_sName = name;
  t.m_sAttackJudgmentNumber = id;
  t.m_fContinuousDuration = duration;
  t.m_fContinuousInterval = interval;
  return t;
}

inline SDelayedProjectile* Projectile(AttackJudgmentTrigger* trigger, float delay, int parameter = 0) {
  auto* p = new SDelayedProjectile();
  p->m_pTrigger = trigger;
  p->m_fDelay = delay;
  p->m_iParameter = parameter;
  return p;
}

inline tagATTACK_AREA CircleArea(float radius) {
  tagATTACK_AREA area;
  area.byShape = ATTACK_AREA_CIRCLE;
  area.fOuterRadius = radius;
  area.fTopZ = 1000;
  area.fBottomZ = -1000;
  return area;
}
