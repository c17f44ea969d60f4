#include "EventObjects/VCheckMonsterSpawnInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

namespace {
// Element names of the numbered fields.
const char* const kCheckBoxNames[] = {
    "m_iCheckBox_0", "m_iCheckBox_1", "m_iCheckBox_2", "m_iCheckBox_3", "m_iCheckBox_4", "m_iCheckBox_5",
    "m_iCheckBox_6", "m_iCheckBox_7", "m_iCheckBox_8", "m_iCheckBox_9"};
}  // namespace

void VCheckMonsterSpawnInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Enum("m_eType", m_eType, s_szTypeItems);
  ex.Int("m_iLoopCount", m_iLoopCount);
  ex.Int("m_iEntityID", m_iEntityID);
  for (int i = 0; i < 10; ++i) {
    ex.Int(kCheckBoxNames[i], m_iCheckBox[i]);
  }
}
