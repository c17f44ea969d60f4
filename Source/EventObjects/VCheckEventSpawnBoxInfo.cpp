#include "EventObjects/VCheckEventSpawnBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

namespace {
// Element names of the numbered fields.
const char* const kSpawnBoxIDNames[] = {
    "m_iSpawn_Box_ID_0", "m_iSpawn_Box_ID_1", "m_iSpawn_Box_ID_2", "m_iSpawn_Box_ID_3", "m_iSpawn_Box_ID_4"};
}  // namespace

void VCheckEventSpawnBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eEvent_Type", m_eEvent_Type, s_szEvent_TypeItems);
  ex.Float("m_fEvent_Rate", m_fEvent_Rate);
  ex.Float("m_fEvent_Delay_Time", m_fEvent_Delay_Time);
  ex.Int("m_iEvent_Operation_ID", m_iEvent_Operation_ID);
  ex.Float("m_fEvent_Time", m_fEvent_Time);
  for (int i = 0; i < 5; ++i) {
    ex.Int(kSpawnBoxIDNames[i], m_iSpawn_Box_ID[i]);
  }
}
