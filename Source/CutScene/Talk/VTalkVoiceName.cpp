#include "CutScene/Talk/VTalkVoiceName.h"

uint32_t VTalkVoiceName::s_uWrites = 0;

void VTalkVoiceName::Set(const char* name) {
  const VString kept = name ? name : "";  // the name may be this one's own text
  m_sName = kept;
  ++s_uWrites;
}
