/*
 * Box of type 19 that publishes a sector ID as a variable and takes its value from a matching
 * record.
 */
#include "EventObjects/VSectorStartBox.h"

#include "EventObjects/VSectorStartBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VSectorStartBox, VEventBox)
  DEFINE_EVENT_VAR(VSectorStartBox, m_nSectorID, "m_nSectorID", VULPTYPE_INT, "SectorID", "0", nullptr, 0, 0, "SectorID")
END_VAR_TABLE

VSectorStartBox::VSectorStartBox(const char* szUnused) : VEventBox(19, szUnused) {}

VSectorStartBox::~VSectorStartBox() = default;

bool VSectorStartBox::ApplyInfo(const VEventObjectInfo& info) {
  // Checks the kind before the cast relies on it; with any other record the result is false and
  // m_nSectorID stays as it was.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 19)) return false;
  const VSectorStartBoxInfo& r = static_cast<const VSectorStartBoxInfo&>(info);
  m_nSectorID = r.m_nSectorID;
  return true;
}
