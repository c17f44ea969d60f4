/*
 * Passes a start box record through an exchange, base fields first, then the spawn type and parent
 * zone.
 */
#include "EventObjects/VStartEventBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VStartEventBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eSpawnType", m_eSpawnType, s_szSpawnTypeItems);
  ex.Text("m_sParentZone", m_sParentZone, (int)sizeof(m_sParentZone));
}
