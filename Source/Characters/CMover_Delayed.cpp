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
  (void)m_DelayedProjectiles.Add(record);  // a record handed over twice is listed once
}

SDelayedProjectile* CMover::GetUsedDelayedProjectile(AttackJudgmentTrigger* trigger) {
  SDelayedProjectile* used = nullptr;
  m_DelayedProjectiles.ForEach([&](SDelayedProjectile* p) {
    if (!used && p->m_byFired && p->m_pTrigger == trigger) used = p;
  });
  return used;
}

void CMover::DeleteDelayedProjectile(SDelayedProjectile* record) {
  // Out of the list first: a check under way passes over it.
  m_DelayedProjectiles.Delete(record);
}

void CMover::CheckDelayedProjectile(float dt) {
  if (m_DelayedProjectiles.IsEmpty()) return;
  // The yaw is asked of the host's override for each record that comes due: it may hand
  // the character new records (they are checked from the next time on) or delete used ones.
  const CallOut callOut(this);
  m_DelayedProjectiles.ForEach([this, dt](SDelayedProjectile* p) {
    p->m_fElapsed += dt;
    if (p->m_byFired || !(p->m_fElapsed >= p->m_fDelay)) return;
    // Marked before it is queued: an override asked meanwhile finds it among the used
    // records, and the queueing (a call out) is the last the check does with the record.
    p->m_byFired = 1;
    QueueAttackJudgment(p->m_pTrigger, p->m_iParameter, false);
  });
}

// ---------------------------------------------------------------- continuous melee

SContinuousMelee* CMover::GetContinuousMelee(AttackJudgmentTrigger* trigger) {
  if (!trigger) return nullptr;
  SContinuousMelee* found = nullptr;
  m_ContinuousMelee.ForEach([&](SContinuousMelee* m) {
    if (!found && m->m_pTrigger && m->m_pTrigger->m_sName == trigger->m_sName) found = m;
  });
  return found;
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
  m_ContinuousMelee.Add(m);
}

void CMover::CheckContinuousMelee(float dt) {
  if (m_ContinuousMelee.IsEmpty()) return;
  // As the delayed projectiles: the record is brought up to date (and deleted when its
  // time is over) before its judgement is queued, the call out.
  const CallOut callOut(this);
  m_ContinuousMelee.ForEach([this, dt](SContinuousMelee* m) {
    AttackJudgmentTrigger* trigger = m->m_pTrigger;
    const int32_t parameter = m->m_iParameter;
    m->m_fTimer -= dt;
    const bool due = m->m_fTimer <= 0.0f;
    if (due) m->m_fTimer = trigger->m_fContinuousInterval;
    m->m_fTimeLeft -= dt;
    if (m->m_fTimeLeft <= 0.0f) m_ContinuousMelee.Delete(m);
    if (due) QueueAttackJudgment(trigger, parameter, true);
  });
}

void CMover::ForgetDelayedHitsIf(const std::function<bool(const AttackJudgmentTrigger*)>& isGoing) {
  // Each record leaves its list before it is deleted (RecordList::Delete): a check under
  // way passes over it.
  m_DelayedProjectiles.ForEach([&](SDelayedProjectile* p) {
    if (isGoing(p->m_pTrigger)) m_DelayedProjectiles.Delete(p);
  });
  m_ContinuousMelee.ForEach([&](SContinuousMelee* m) {
    if (isGoing(m->m_pTrigger)) m_ContinuousMelee.Delete(m);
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
