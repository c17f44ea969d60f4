/*
 * Exchanges the waypoint fields, then three texts. Each sizeof gives 128 because the members are
 * arrays, not pointers.
 */
#include "EventObjects/VEscortPointInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VEscortPointInfo::Exchange(IVEventInfoExchange& ex) {
  VWayPointInfo::Exchange(ex);
  ex.Text("m_szFunction", m_szFunction, (int)sizeof(m_szFunction));
  ex.Text("m_sEnableEffectPath", m_sEnableEffectPath, (int)sizeof(m_sEnableEffectPath));
  ex.Text("m_sDisableEffectPath", m_sDisableEffectPath, (int)sizeof(m_sDisableEffectPath));
}
