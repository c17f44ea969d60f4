/*
 * Passes the target type, function name and check ID through an exchanger, after the base fields.
 */
#include "EventObjects/VLuaFunctionBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VLuaFunctionBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Text("m_szFunction", m_szFunction, (int)sizeof(m_szFunction));
  ex.Int("m_iCheckID", m_iCheckID);
}
