// Summons one of three monsters at random.
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC RandomSummonTrigger : public ActionTrigger {
 public:
  RandomSummonTrigger() : ActionTrigger(RANDOM_SUMMON_TRIGGER) {}
  uint32_t m_dwMonsterID[3] = {0, 0, 0};

 protected:
  bool ReadKindValues(const TiXmlElement*, std::string*) override {
    m_dwMonsterID[0] = (uint32_t)GetParamInt("monster1", 0);
    m_dwMonsterID[1] = (uint32_t)GetParamInt("monster2", 0);
    m_dwMonsterID[2] = (uint32_t)GetParamInt("monster3", 0);
    return true;
  }
};
