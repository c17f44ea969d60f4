/*
 * Hands a sector check box record's own three fields to an exchange, after the base class's
 * fields.
 */
#include "EventObjects/VCheckSectorBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VCheckSectorBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_iCheckSector", m_iCheckSector);
  ex.Text("m_szLua", m_szLua, (int)sizeof(m_szLua));
  ex.Int("m_iCheckGate", m_iCheckGate);
}
