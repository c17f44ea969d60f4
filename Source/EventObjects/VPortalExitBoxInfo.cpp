/*
 * Exchanges the base box fields first, then the parent portal's ID.
 */
#include "EventObjects/VPortalExitBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VPortalExitBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_iParentPortalBoxID", m_iParentPortalBoxID);
}
