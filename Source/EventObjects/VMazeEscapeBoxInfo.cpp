/*
 * Passes the box's two own fields to the exchange after the common box fields.
 */
#include "EventObjects/VMazeEscapeBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VMazeEscapeBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Int("m_iField", m_iField);
  ex.Int("m_iEventObject", m_iEventObject);
}
