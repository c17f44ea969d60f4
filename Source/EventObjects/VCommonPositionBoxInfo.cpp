#include "EventObjects/VCommonPositionBoxInfo.h"

#include <tinyxml.h>

#include "EventObjects/IVEventInfoExchange.h"

bool VCommonPositionBoxInfo::ReadXML(const TiXmlElement* pObject) {
  if (!VEventBoxInfo::ReadXML(pObject)) return false;
  ComputePlanes();
  return true;
}

void VCommonPositionBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eEntityType", m_eEntityType, s_szEntityTypeItems);
  ex.Int("m_iEntityID", m_iEntityID);
  ex.Int("m_iGroup", m_iGroup);
}
