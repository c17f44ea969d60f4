/*
 * Reads the monster identifier, then the summon mode, each within its member's range.
 */
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"

#include "EnginePlugin/ActionData/VActionValueReader.h"

bool SummonMonsterTrigger::ReadKindValues(VActionValueReader& r) {
  return r.Integer("monster", m_dwMonsterID).Integer("mode", m_iSummonMode).IsOk();
}
