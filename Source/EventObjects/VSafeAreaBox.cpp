#include "EventObjects/VSafeAreaBox.h"

#include "EventObjects/VSafeAreaBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VSafeAreaBox, VEventBox, &g_DawnReaverGameModule)

START_VAR_TABLE(VSafeAreaBox, VEventBox, "SafeAreaBox Property", 4, "SafeAreaBox")
END_VAR_TABLE

VSafeAreaBox::VSafeAreaBox(const char* szUnused) : VEventBox(18, szUnused) {}

VSafeAreaBox::~VSafeAreaBox() = default;

bool VSafeAreaBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 18)) return false;
  return true;
}
