/*
 * Adds the owner's time steps to an enabled timer and disables it on reaching the limit, so expiry
 * returns once.
 */
#include "Plugin/LogicTimer.h"

TimerResult_e LogicTimer::Update(float dt) {
  if (!m_bEnable) return TIMER_DISABLED;
  m_fTimer += dt;
  if (m_fTimer >= m_fMaxTimer) {
    m_bEnable = false;
    return TIMER_EXPIRED;
  }
  return TIMER_RUNNING;
}

TimerResult_e LogicTimer::IsExpired() const {
  if (!m_bEnable) return TIMER_DISABLED;
  return m_fTimer >= m_fMaxTimer ? TIMER_EXPIRED : TIMER_RUNNING;
}
