#include "EventObjects/VCheckEventSpawnBoxInfo.h"

#include <cstdio>

#include "EventObjects/IVEventInfoExchange.h"

void VCheckEventSpawnBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  char name[40];
  ex.Enum("m_eEvent_Type", m_eEvent_Type, s_szEvent_TypeItems);
  ex.Float("m_fEvent_Rate", m_fEvent_Rate);
  ex.Float("m_fEvent_Delay_Time", m_fEvent_Delay_Time);
  ex.Int("m_iEvent_Operation_ID", m_iEvent_Operation_ID);
  ex.Float("m_fEvent_Time", m_fEvent_Time);
  for (int i = 0; i < 5; ++i) {
    snprintf(name, sizeof(name), "m_iSpawn_Box_ID_%d", i + 0);
    ex.Int(name, m_iSpawn_Box_ID[i]);
  }
}
