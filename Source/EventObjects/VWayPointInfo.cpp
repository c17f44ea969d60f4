/*
 * Passes a way point record through an exchange, base fields first, then its own in declaration
 * order.
 */
#include "EventObjects/VWayPointInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VWayPointInfo::Exchange(IVEventInfoExchange& ex) {
  VEventPointInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Int("m_iBeforePoint", m_iBeforePoint);
  ex.Int("m_iNextPoint", m_iNextPoint);
  ex.Int("m_iNextPoint2", m_iNextPoint2);
  ex.Int("m_iNextPoint3", m_iNextPoint3);
  ex.Int("m_iNextPoint4", m_iNextPoint4);
  // Unused, yet exchanged so that these 128 bytes keep their place between the last link and the
  // idle action.
  ex.Bytes(m_Reserved, (int)sizeof(m_Reserved));
  ex.Text("m_szIdleAction", m_szIdleAction, (int)sizeof(m_szIdleAction));
  ex.UInt("m_uiIdleActionRatio", m_uiIdleActionRatio);
  ex.UInt("m_uiDelayTime", m_uiDelayTime);
  ex.Int("m_RepeatCount", m_RepeatCount);
  ex.Enum("m_eBattleType", m_eBattleType, s_szBattleTypeItems);
}
