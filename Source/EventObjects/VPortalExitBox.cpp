/*
 * Box of type 16 that takes its parent portal's ID from a record and publishes it as a variable
 * marked hidden.
 */
#include "EventObjects/VPortalExitBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VPortalExitBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VPortalExitBox, VEventBox)
  DEFINE_EVENT_VAR(VPortalExitBox, m_iParentPortalBoxID, "m_iParentPortalBoxID", VULPTYPE_INT, "PortalBox ID of connected.", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VPortalExitBox::VPortalExitBox(const char* szUnused) : VEventBox(16, szUnused) {}

VPortalExitBox::~VPortalExitBox() = default;

bool VPortalExitBox::ApplyInfo(const VEventObjectInfo& info) {
  // Must come before the cast: only a box record of type 16 may be read as VPortalExitBoxInfo. On
  // false the parent ID keeps its old value.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 16)) return false;
  const VPortalExitBoxInfo& r = static_cast<const VPortalExitBoxInfo&>(info);
  m_iParentPortalBoxID = r.m_iParentPortalBoxID;
  return true;
}

// A null variable or another name leaves destInfo untouched.
void VPortalExitBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (pVariable && strcmp(pVariable->GetName(), "m_iParentPortalBoxID") == 0) destInfo.m_bHidden = true;
}
