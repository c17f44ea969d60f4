// An attack judgement of a projectile that leaves some time after its trigger:
// handed to a character by the host (allocated with new); the character owns it
// from then on.
#pragma once

#include <cstdint>

class AttackJudgmentTrigger;

struct SDelayedProjectile {
  AttackJudgmentTrigger* m_pTrigger = nullptr;
  int32_t m_iParameter = 0;
  float m_fElapsed = 0.0f;  // since it was handed over
  float m_fDelay = 0.0f;    // when it is due
  uint8_t m_byFired = 0;    // set once its action record was queued
};
