/*
 * Declares the box's two ID properties and fills them from a record of box type 10, once the base
 * class has accepted it.
 */
#include "EventObjects/VMazeEscapeBox.h"

#include "EventObjects/VMazeEscapeBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VMazeEscapeBox, VEventBox)
  DEFINE_EVENT_VAR(VMazeEscapeBox, m_iField, "m_iField", VULPTYPE_INT, "Field ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMazeEscapeBox, m_iEventObject, "m_iEventObject", VULPTYPE_INT, "ID of Event Object.", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VMazeEscapeBox::VMazeEscapeBox(const char* szUnused) : VEventBox(10, szUnused) {}

VMazeEscapeBox::~VMazeEscapeBox() = default;

bool VMazeEscapeBox::ApplyInfo(const VEventObjectInfo& info) {
  // The static_cast below relies on this kind check; a refused record leaves both IDs unchanged.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 10)) return false;
  const VMazeEscapeBoxInfo& r = static_cast<const VMazeEscapeBoxInfo&>(info);
  m_iField = r.m_iField;
  m_iEventObject = r.m_iEventObject;
  return true;
}
