// A melee attack judgement that repeats at an interval for a duration; made and
// owned by the character.
#pragma once

#include <cstdint>

class AttackJudgmentTrigger;

struct SContinuousMelee {
  AttackJudgmentTrigger* m_pTrigger = nullptr;
  int32_t m_iParameter = 0;
  float m_fTimeLeft = 0.0f;
  float m_fTimer = 0.0f;
};
