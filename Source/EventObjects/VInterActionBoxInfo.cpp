/*
 * Passes the interaction ID and object key through an exchanger, after the base box record's
 * fields.
 */
#include "EventObjects/VInterActionBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VInterActionBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_iInteractionID", m_iInteractionID);
  ex.Text("m_sObjectKey", m_sObjectKey, (int)sizeof(m_sObjectKey));
}
