/*
 * Reads the three monster identifiers in order; a bad one stops those after it.
 */
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"

#include "EnginePlugin/ActionData/VActionValueReader.h"

bool RandomSummonTrigger::ReadKindValues(VActionValueReader& r) {
  return r.Integer("monster1", m_dwMonsterID[0]).Integer("monster2", m_dwMonsterID[1]).Integer("monster3", m_dwMonsterID[2]).IsOk();
}
