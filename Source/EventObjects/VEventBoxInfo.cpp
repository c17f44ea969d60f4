#include "EventObjects/VEventBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VEventBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventObjectInfo::Exchange(ex);
  ex.Int(nullptr, m_eBoxType);  // the batch file gives the type as the object's attribute
}
