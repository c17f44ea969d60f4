/*
 * Declares the box's three editable properties and fills the same three fields from a record of
 * box type 11.
 */
#include "EventObjects/VLuaFunctionBox.h"

#include "EventObjects/VLuaFunctionBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VLuaFunctionBox, VEventBox)
  DEFINE_EVENT_VAR(VLuaFunctionBox, m_eType, "m_eType", VULPTYPE_ENUM, "Type of Target", "Self", "Self,Party,Monster,NPC,Warp", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VLuaFunctionBox, m_szFunction, "m_szFunction", VULPTYPE_VSTRING, "LuaFunction", "", nullptr, 0, 512, nullptr)
  DEFINE_EVENT_VAR(VLuaFunctionBox, m_iCheckID, "m_iCheckID", VULPTYPE_INT, "ID of Monster or NPC for check.", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VLuaFunctionBox::VLuaFunctionBox(const char* szUnused) : VEventBox(11, szUnused) {}

VLuaFunctionBox::~VLuaFunctionBox() = default;

bool VLuaFunctionBox::ApplyInfo(const VEventObjectInfo& info) {
  // A false answer returns before the cast, leaving the three fields below as they were.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 11)) return false;
  const VLuaFunctionBoxInfo& r = static_cast<const VLuaFunctionBoxInfo&>(info);
  // The number is copied unchanged, so the item list above and VLuaFunctionBoxInfo::s_szTypeItems
  // must keep the same order.
  m_eType = r.m_eType;
  m_szFunction = r.m_szFunction;
  m_iCheckID = r.m_iCheckID;
  return true;
}
