#include "EventObjects/VCheckSceneDirectingInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VCheckSceneDirectingInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Int("m_iLoopCount", m_iLoopCount);
  ex.Int("m_iCheckID", m_iCheckID);
  ex.Text("m_szLua", m_szLua, (int)sizeof(m_szLua));
}
