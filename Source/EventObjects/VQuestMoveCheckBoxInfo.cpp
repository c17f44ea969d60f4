/*
 * Exchanges the base box fields, then the episode condition as unsigned.
 */
#include "EventObjects/VQuestMoveCheckBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

void VQuestMoveCheckBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.UInt("m_uiEpisodeCondition", m_uiEpisodeCondition);
}
