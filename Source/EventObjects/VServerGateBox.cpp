/*
 * Makes box type 9 editable through a variable table and fills it from a matching record. The
 * editor sees the type and both sector numbers as table entries, but GetVariableAttributes hides
 * the box's own sector number.
 */
#include "EventObjects/VServerGateBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VServerGateBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VServerGateBox, VEventBox)
  DEFINE_EVENT_VAR(VServerGateBox, m_eType, "m_eType", VULPTYPE_ENUM, "Type", "Open", "Open,Close", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VServerGateBox, m_iNextSectorID, "m_iNextSectorID", VULPTYPE_INT, "ID of next sector", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VServerGateBox, m_iSectorID, "m_iSectorID", VULPTYPE_INT, "ID of the associated sectors(auto editable)", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VServerGateBox::VServerGateBox(const char* szUnused) : VEventBox(9, szUnused) {}

VServerGateBox::~VServerGateBox() = default;

bool VServerGateBox::ApplyInfo(const VEventObjectInfo& info) {
  // Must come before the cast: static_cast checks nothing, so a record of another kind would be
  // read past its own fields.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 9)) return false;
  const VServerGateBoxInfo& r = static_cast<const VServerGateBoxInfo&>(info);
  m_eType = r.m_eType;
  m_iSectorID = r.m_iSectorID;
  m_iNextSectorID = r.m_iNextSectorID;
  return true;
}

void VServerGateBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  // A null variable leaves destInfo as it came.
  if (pVariable && strcmp(pVariable->GetName(), "m_iSectorID") == 0) destInfo.m_bHidden = true;
}
