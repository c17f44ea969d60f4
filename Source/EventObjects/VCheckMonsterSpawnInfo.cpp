#include "EventObjects/VCheckMonsterSpawnInfo.h"

#include <cstdio>

#include "EventObjects/IVEventInfoExchange.h"

void VCheckMonsterSpawnInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  char name[40];
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Int("m_iLoopCount", m_iLoopCount);
  ex.Int("m_iEntityID", m_iEntityID);
  for (int i = 0; i < 10; ++i) {
    snprintf(name, sizeof(name), "m_iCheckBox_%d", i + 0);
    ex.Int(name, m_iCheckBox[i]);
  }
}
