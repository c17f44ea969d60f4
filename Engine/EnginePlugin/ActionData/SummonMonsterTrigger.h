// Summons a monster: its identifier and the summon mode (1: 0.03 s early).
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC SummonMonsterTrigger : public ActionTrigger {
 public:
  SummonMonsterTrigger() : ActionTrigger(SUMMON_MONSTER_TRIGGER) {}
  uint32_t m_dwMonsterID = 0;
  int m_iSummonMode = 0;

 protected:
  bool ReadKindValues(const TiXmlElement*, std::string*) override {
    m_dwMonsterID = (uint32_t)GetParamInt("monster", 0);
    m_iSummonMode = GetParamInt("mode", 0);
    return true;
  }
};
