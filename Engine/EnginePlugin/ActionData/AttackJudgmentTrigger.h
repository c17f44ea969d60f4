// An attack judgement: the group number of grouped judgements (0 or less: no
// group); its scope, chain and continuous-melee values are read by name.
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC AttackJudgmentTrigger : public ActionTrigger {
 public:
  AttackJudgmentTrigger() : ActionTrigger(ATTACK_JUDGMENT_TRIGGER) {}
  int16_t m_sGroup = 0;

 protected:
  bool ReadKindValues(const TiXmlElement* e, std::string* pError) override;
};
