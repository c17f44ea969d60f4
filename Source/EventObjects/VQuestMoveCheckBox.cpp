/*
 * Box of type 13 that publishes one episode condition as a variable and copies it from a matching
 * record.
 */
#include "EventObjects/VQuestMoveCheckBox.h"

#include "EventObjects/VQuestMoveCheckBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VQuestMoveCheckBox, VEventBox)
  DEFINE_EVENT_VAR(VQuestMoveCheckBox, m_uiEpisodeCondition, "m_uiEpisodeCondition", VULPTYPE_INT, "Episode complete condition", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VQuestMoveCheckBox::VQuestMoveCheckBox(const char* szUnused) : VEventBox(13, szUnused) {}

VQuestMoveCheckBox::~VQuestMoveCheckBox() = default;

bool VQuestMoveCheckBox::ApplyInfo(const VEventObjectInfo& info) {
  // The kind check guards the cast below; a record of another kind returns false before
  // m_uiEpisodeCondition is changed.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 13)) return false;
  const VQuestMoveCheckBoxInfo& r = static_cast<const VQuestMoveCheckBoxInfo&>(info);
  m_uiEpisodeCondition = r.m_uiEpisodeCondition;
  return true;
}
