/*
 * Defines box type 20, which adds no variables of its own to the base box.
 */
#include "EventObjects/VSocialItemExcludeBox.h"

#include "EventObjects/VSocialItemExcludeBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VSocialItemExcludeBox, VEventBox)
END_VAR_TABLE

VSocialItemExcludeBox::VSocialItemExcludeBox(const char* szUnused) : VEventBox(20, szUnused) {}

VSocialItemExcludeBox::~VSocialItemExcludeBox() = default;

bool VSocialItemExcludeBox::ApplyInfo(const VEventObjectInfo& info) {
  // The record has no fields beyond the common part, so no cast follows.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 20)) return false;
  return true;
}
