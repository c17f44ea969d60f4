/*
 * Box of type 18 with no variables or record fields of its own.
 */
#include "EventObjects/VSafeAreaBox.h"

#include "EventObjects/VSafeAreaBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VSafeAreaBox, VEventBox)
END_VAR_TABLE

VSafeAreaBox::VSafeAreaBox(const char* szUnused) : VEventBox(18, szUnused) {}

VSafeAreaBox::~VSafeAreaBox() = default;

bool VSafeAreaBox::ApplyInfo(const VEventObjectInfo& info) {
  // No cast follows, since the record adds nothing to copy.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 18)) return false;
  return true;
}
