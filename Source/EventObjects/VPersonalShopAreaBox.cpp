#include "EventObjects/VPersonalShopAreaBox.h"

#include "EventObjects/VPersonalShopAreaBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VPersonalShopAreaBox, VEventBox, &g_DawnReaverGameModule)

START_VAR_TABLE(VPersonalShopAreaBox, VEventBox, "VPersonalShopAreaBox Property", 0, nullptr)
END_VAR_TABLE

VPersonalShopAreaBox::VPersonalShopAreaBox(const char* szUnused) : VEventBox(17, szUnused) {}

VPersonalShopAreaBox::~VPersonalShopAreaBox() = default;

bool VPersonalShopAreaBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 17)) return false;
  return true;
}
