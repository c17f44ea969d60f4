#include "EventObjects/VSocialItemExcludeBox.h"

#include "EventObjects/VSocialItemExcludeBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VSocialItemExcludeBox, VEventBox, &g_DawnReaverGameModule)

START_VAR_TABLE(VSocialItemExcludeBox, VEventBox, "VSocialItemExcludeBox Property", 0, nullptr)
END_VAR_TABLE

VSocialItemExcludeBox::VSocialItemExcludeBox(const char* szUnused) : VEventBox(20, szUnused) {}

VSocialItemExcludeBox::~VSocialItemExcludeBox() = default;

bool VSocialItemExcludeBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 20)) return false;
  return true;
}
