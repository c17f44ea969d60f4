#include "EventObjects/VSafeAreaBoxInfo.h"

#include <tinyxml.h>

#include "EventObjects/IVEventInfoExchange.h"

bool VSafeAreaBoxInfo::ReadXML(const TiXmlElement* pObject) {
  if (!VEventBoxInfo::ReadXML(pObject)) return false;
  ComputePlanes();
  return true;
}

