/*
 * Exchanges the common box fields, then the cut-scene path with its array size.
 */
#include "EventObjects/VCutSceneEventBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VCutSceneEventBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Text("m_strPath", m_strPath, (int)sizeof(m_strPath));
}
