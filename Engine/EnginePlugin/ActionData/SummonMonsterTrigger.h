// Summons a monster: its identifier and the summon mode (1: 0.03 s early).
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC SummonMonsterTrigger : public ActionTrigger {
 public:
  SummonMonsterTrigger() : ActionTrigger(SUMMON_MONSTER_TRIGGER) {}
  uint32_t m_dwMonsterID = 0;  // "monster"
  int32_t m_iSummonMode = 0;   // "mode"

 protected:
  bool ReadKindValues(VActionValueReader& reader) override;
};
