/*
 * Passes a sector start box record through an exchange, base fields first.
 */
#include "EventObjects/VSectorStartBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VSectorStartBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_nSectorID", m_nSectorID);
}
