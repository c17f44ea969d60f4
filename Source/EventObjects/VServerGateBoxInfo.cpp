/*
 * Passes a server gate box record through an exchange, base fields first, then its own in
 * declaration order.
 */
#include "EventObjects/VServerGateBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VServerGateBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Int("m_iSectorID", m_iSectorID);
  ex.Int("m_iNextSectorID", m_iNextSectorID);
}
