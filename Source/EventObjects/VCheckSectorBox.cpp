#include "EventObjects/VCheckSectorBox.h"

#include "EventObjects/VCheckSectorBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCheckSectorBox, VEventBox)
  DEFINE_EVENT_VAR(VCheckSectorBox, m_iCheckSector, "m_iCheckSector", VULPTYPE_INT, "0", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckSectorBox, m_szLua, "m_szLua", VULPTYPE_VSTRING, "Lua", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VCheckSectorBox, m_iCheckGate, "m_iCheckGate", VULPTYPE_INT, "0", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VCheckSectorBox::VCheckSectorBox(const char* szUnused) : VEventBox(8, szUnused) {}

VCheckSectorBox::~VCheckSectorBox() = default;

bool VCheckSectorBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 8)) return false;
  const VCheckSectorBoxInfo& r = static_cast<const VCheckSectorBoxInfo&>(info);
  m_iCheckSector = r.m_iCheckSector;
  m_szLua = r.m_szLua;
  m_iCheckGate = r.m_iCheckGate;
  return true;
}
