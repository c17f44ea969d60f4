/*
 * Defines box type 17, which has no variables or fields of its own, so ApplyInfo takes just the
 * common part and refuses records of other kinds.
 */
#include "EventObjects/VPersonalShopAreaBox.h"

#include "EventObjects/VPersonalShopAreaBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VPersonalShopAreaBox, VEventBox)
END_VAR_TABLE

VPersonalShopAreaBox::VPersonalShopAreaBox(const char* szUnused) : VEventBox(17, szUnused) {}

VPersonalShopAreaBox::~VPersonalShopAreaBox() = default;

bool VPersonalShopAreaBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 17)) return false;
  return true;
}
