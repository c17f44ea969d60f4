/*
 * Sets up a common-position box from its record and lists its three fields in a variable table.
 * The same box type number, 6, goes to the base constructor and to the kind check in ApplyInfo.
 */
#include "EventObjects/VCommonPositionBox.h"

#include "EventObjects/VCommonPositionBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCommonPositionBox, VEventBox)
  DEFINE_EVENT_VAR(VCommonPositionBox, m_eEntityType, "m_eEntityType", VULPTYPE_ENUM, "EntityType", "PC", "PC,NPC,Monster,None", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCommonPositionBox, m_iEntityID, "m_iEntityID", VULPTYPE_INT, "0", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCommonPositionBox, m_iGroup, "m_iGroup", VULPTYPE_INT, "0", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VCommonPositionBox::VCommonPositionBox(const char* szUnused) : VEventBox(6, szUnused) {}

VCommonPositionBox::~VCommonPositionBox() = default;

bool VCommonPositionBox::ApplyInfo(const VEventObjectInfo& info) {
  // This must come before the cast: static_cast tests nothing at run time, and a refused record
  // leaves the three fields below untouched.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 6)) return false;
  const VCommonPositionBoxInfo& r = static_cast<const VCommonPositionBoxInfo&>(info);
  m_eEntityType = r.m_eEntityType;
  m_iEntityID = r.m_iEntityID;
  m_iGroup = r.m_iGroup;
  return true;
}
