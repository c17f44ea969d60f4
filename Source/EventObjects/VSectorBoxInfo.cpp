/*
 * Moves a sector record's fields through an exchange object and finishes an XML read by computing
 * the planes. Enums go with their item lists, texts with their buffer sizes.
 */
#include "EventObjects/VSectorBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventInfoXMLReader.h"

namespace {
// Element names of the numbered fields.
const char* const kConditionKillRatioNames[] = {
    "m_iConditionKillRatio_1Step", "m_iConditionKillRatio_2Step", "m_iConditionKillRatio_3Step",
    "m_iConditionKillRatio_4Step", "m_iConditionKillRatio_5Step"};
}  // namespace

bool VSectorBoxInfo::ReadFields(VEventInfoXMLReader& fields) {
  if (!VEventBoxInfo::ReadFields(fields)) return false;
  // Runs after the base read has succeeded; a failed read returns false with the planes not
  // computed here.
  ComputePlanes();
  return true;
}

void VSectorBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Text("m_szEnterLua", m_szEnterLua, (int)sizeof(m_szEnterLua));
  ex.Enum("m_eClearType", m_eClearType, s_szClearTypeItems);
  ex.Int("m_iClearKillRatio", m_iClearKillRatio);
  ex.Text("m_szClearLua", m_szClearLua, (int)sizeof(m_szClearLua));
  ex.Int("m_iSectorTitle", m_iSectorTitle);
  ex.Enum("m_iSectorExitType", m_iSectorExitType, s_szSectorExitTypeItems);
  ex.Int("m_iSectorExitID", m_iSectorExitID);
  ex.Int("m_iRelativeSectorID", m_iRelativeSectorID);
  // Slot i pairs with name i, so i = 0 is the 1Step element and i = 4 the 5Step one.
  for (int i = 0; i < 5; ++i) {
    ex.Int(kConditionKillRatioNames[i], m_iConditionKillRatio[i]);
  }
}
