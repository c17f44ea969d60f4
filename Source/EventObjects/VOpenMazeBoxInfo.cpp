/*
 * Passes the maze interface ID and both close margins to the exchange after the common box fields.
 */
#include "EventObjects/VOpenMazeBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VOpenMazeBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_iGUI", m_iGUI);
  ex.Float("m_fCloseWidth", m_fCloseWidth);
  ex.Float("m_fCloseLength", m_fCloseLength);
}
