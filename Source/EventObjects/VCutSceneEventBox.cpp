/*
 * Sets up a cut-scene box from its record, with the path as its one variable table entry. The kind
 * check comes before the cast.
 */
#include "EventObjects/VCutSceneEventBox.h"

#include "EventObjects/VCutSceneEventBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCutSceneEventBox, VEventBox)
  DEFINE_EVENT_VAR(VCutSceneEventBox, m_strPath, "m_strPath", VULPTYPE_VSTRING, "File path to the keotsin event", "", nullptr, 0, 128, nullptr)
END_VAR_TABLE

VCutSceneEventBox::VCutSceneEventBox(const char* szUnused) : VEventBox(14, szUnused) {}

VCutSceneEventBox::~VCutSceneEventBox() = default;

bool VCutSceneEventBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 14)) return false;
  const VCutSceneEventBoxInfo& r = static_cast<const VCutSceneEventBoxInfo&>(info);
  m_strPath = r.m_strPath;
  // The play state is not taken from the record: each successful apply puts it back to 0, its
  // initial value.
  m_iPlayState = 0;
  return true;
}
