#include "EventObjects/VSectorBoxInfo.h"

#include <cstdio>

#include <tinyxml.h>

#include "EventObjects/IVEventInfoExchange.h"

bool VSectorBoxInfo::ReadXML(const TiXmlElement* pObject) {
  if (!VEventBoxInfo::ReadXML(pObject)) return false;
  ComputePlanes();
  return true;
}

void VSectorBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  char name[40];
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Text("m_szEnterLua", m_szEnterLua, (int)sizeof(m_szEnterLua));
  ex.Enum("m_eClearType", m_eClearType, s_szClearTypeItems);
  ex.Int("m_iClearKillRatio", m_iClearKillRatio);
  ex.Text("m_szClearLua", m_szClearLua, (int)sizeof(m_szClearLua));
  ex.Int("m_iSectorTitle", m_iSectorTitle);
  ex.Enum("m_iSectorExitType", m_iSectorExitType, s_szSectorExitTypeItems);
  ex.Int("m_iSectorExitID", m_iSectorExitID);
  ex.Int("m_iRelativeSectorID", m_iRelativeSectorID);
  for (int i = 0; i < 5; ++i) {
    snprintf(name, sizeof(name), "m_iConditionKillRatio_%dStep", i + 1);
    ex.Int(name, m_iConditionKillRatio[i]);
  }
}
