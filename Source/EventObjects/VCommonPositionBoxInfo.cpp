/*
 * Reads a common-position record from XML and exchanges its fields, the base class's first in both
 * cases.
 */
#include "EventObjects/VCommonPositionBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventInfoXMLReader.h"

bool VCommonPositionBoxInfo::ReadFields(VEventInfoXMLReader& fields) {
  if (!VEventBoxInfo::ReadFields(fields)) return false;
  // Runs only after the base read succeeded; a failed read returns without computing planes.
  ComputePlanes();
  return true;
}

void VCommonPositionBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eEntityType", m_eEntityType, s_szEntityTypeItems);
  ex.Int("m_iEntityID", m_iEntityID);
  ex.Int("m_iGroup", m_iGroup);
}
