#include "EventObjects/VEventPointInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VEventPointInfo::Exchange(IVEventInfoExchange& ex) {
  VEventObjectInfo::Exchange(ex);
  ex.Int(nullptr, m_ePointType);  // the batch file gives the type as the object's attribute
}
