#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"

bool AttackJudgmentTrigger::ReadKindValues(const TiXmlElement*, std::string* pError) {
  int g = GetParamInt("group", 0);
  if (g < INT16_MIN || g > INT16_MAX) {
    if (pError) *pError = "attack judgement group out of range";
    return false;
  }
  m_sGroup = (int16_t)g;
  return true;
}
