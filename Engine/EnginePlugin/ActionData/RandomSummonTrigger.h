// Summons one of three monsters at random.
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC RandomSummonTrigger : public ActionTrigger {
 public:
  RandomSummonTrigger() : ActionTrigger(RANDOM_SUMMON_TRIGGER) {}
  uint32_t m_dwMonsterID[3] = {0, 0, 0};  // "monster1" to "monster3"

 protected:
  bool ReadKindValues(VActionValueReader& reader) override;
};
