// Attack judgements that come later than their trigger: projectiles that leave
// after a delay and melee hits that repeat at an interval for a while. Each due
// one becomes an attack-judgement record (kind 1) in the character's action
// queue. Also the counter by which the host numbers the traps a character places.
#include "Characters/CMover.h"
#include "Characters/SContinuousMelee.h"
#include "Characters/SDelayedProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Plugin/CDebugLog.h"
#include "Windows/VWindows.h"

namespace {
// Kind of the attack-judgement record.
constexpr uint8_t ACTION_ATTACK_JUDGMENT = 1;
constexpr int RANDOM_TRAP_RANGE = 1000000;
}  // namespace

void CMover::QueueAttackJudgment(AttackJudgmentTrigger* trigger, int32_t parameter, bool continuous) {
  tagACTION_BUFFER record(ACTION_ATTACK_JUDGMENT, 0.0f);
  record.AddValue((int16_t)trigger->m_sAttackJudgmentNumber);
  record.AddValue(parameter);
  record.AddValue((uint8_t)(continuous ? 1 : 0));
  record.AddValue((uint8_t)(continuous ? 0 : 1));
  record.AddValue(GetMovingYaw());
  record.m_pTrigger = trigger;
  // A full queue drops the record; the caller goes on as if it were queued.
  (void)m_ActionBuffer.Add(record);
}

// ---------------------------------------------------------------- delayed projectiles

void CMover::SetDelayedProjectile(SDelayedProjectile* record) {
  if (!record) {
    CDebugLog::GetInstance()->ShowLog(0, "SetDelayedProjectile>> No record (%s)", GetName());
    return;
  }
  if (!record->m_pTrigger) {
    // Handed over, so the character's to free.
    CDebugLog::GetInstance()->ShowLog(0, "SetDelayedProjectile>> Record without trigger (%s)", GetName());
    delete record;
    return;
  }
  m_DelayedProjectiles.push_back(record);
}

SDelayedProjectile* CMover::GetUsedDelayedProjectile(AttackJudgmentTrigger* trigger) {
  for (SDelayedProjectile* p : m_DelayedProjectiles)
    if (p && p->m_byFired && p->m_pTrigger == trigger) return p;
  return nullptr;
}

void CMover::DeleteDelayedProjectile(SDelayedProjectile* record) {
  if (!record) return;
  for (auto it = m_DelayedProjectiles.begin(); it != m_DelayedProjectiles.end(); ++it)
    if (*it == record) {
      m_DelayedProjectiles.erase(it);
      delete record;
      return;
    }
}

void CMover::CheckDelayedProjectile(float dt) {
  for (SDelayedProjectile* p : m_DelayedProjectiles) {
    if (!p) continue;
    p->m_fElapsed += dt;
    if (!p->m_byFired && p->m_fElapsed >= p->m_fDelay) {
      QueueAttackJudgment(p->m_pTrigger, p->m_iParameter, false);
      p->m_byFired = 1;
    }
  }
}

// ---------------------------------------------------------------- continuous melee

SContinuousMelee* CMover::GetContinuousMelee(AttackJudgmentTrigger* trigger) {
  if (!trigger) return nullptr;
  for (SContinuousMelee* m : m_ContinuousMelee)
    if (m && m->m_pTrigger && m->m_pTrigger->m_sName == trigger->m_sName) return m;
  return nullptr;
}

void CMover::AddContinuousMelee(AttackJudgmentTrigger* trigger, int parameter) {
  if (!trigger) {
    CDebugLog::GetInstance()->ShowLog(0, "AddContinuousMelee>> No trigger (%s)", GetName());
    return;
  }
  if (GetContinuousMelee(trigger)) return;
  auto* m = new SContinuousMelee();
  m->m_pTrigger = trigger;
  m->m_iParameter = parameter;
  m->m_fTimeLeft = trigger->m_fContinuousDuration;
  m->m_fTimer = trigger->m_fContinuousInterval;
  m_ContinuousMelee.push_back(m);
}

void CMover::CheckContinuousMelee(float dt) {
  for (size_t i = 0; i < m_ContinuousMelee.size();) {
    SContinuousMelee* m = m_ContinuousMelee[i];
    m->m_fTimer -= dt;
    if (m->m_fTimer <= 0.0f) {
      QueueAttackJudgment(m->m_pTrigger, m->m_iParameter, true);
      m->m_fTimer = m->m_pTrigger->m_fContinuousInterval;
    }
    m->m_fTimeLeft -= dt;
    if (m->m_fTimeLeft <= 0.0f) {
      delete m;
      m_ContinuousMelee.erase(m_ContinuousMelee.begin() + (std::ptrdiff_t)i);
      continue;
    }
    ++i;
  }
}

void CMover::ForgetDelayedHitsIf(const std::function<bool(const AttackJudgmentTrigger*)>& isGoing) {
  std::erase_if(m_DelayedProjectiles, [&](SDelayedProjectile* p) {
    if (p && !isGoing(p->m_pTrigger)) return false;
    delete p;
    return true;
  });
  std::erase_if(m_ContinuousMelee, [&](SContinuousMelee* m) {
    if (m && !isGoing(m->m_pTrigger)) return false;
    delete m;
    return true;
  });
}

// ---------------------------------------------------------------- random trap index

int CMover::CreateRandomTrapIndex() {
  m_iRandomTrapIndex = WinCRT::rand() % RANDOM_TRAP_RANGE;
  return m_iRandomTrapIndex;
}

int CMover::GetRandomTrapIndex() {
  if (m_iRandomTrapIndex > RANDOM_TRAP_RANGE - 1) m_iRandomTrapIndex = 0;
  return m_iRandomTrapIndex++;
}
