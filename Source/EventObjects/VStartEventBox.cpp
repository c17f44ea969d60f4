/*
 * Defines box type 0, whose spawn type can be edited as Center or Random. ApplyInfo takes the
 * common part first, then the spawn type and parent zone.
 */
#include "EventObjects/VStartEventBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VStartEventBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VStartEventBox, VEventBox)
  DEFINE_EVENT_VAR(VStartEventBox, m_eSpawnType, "m_eSpawnType", VULPTYPE_ENUM, "Select how to spawn event object", "Center", "Center,Random", 0, 0, nullptr)
END_VAR_TABLE

VStartEventBox::VStartEventBox(const char* szUnused) : VEventBox(0, szUnused) {
  // Opaque green, set in the body so that it replaces the colour the base constructor left.
  m_ColorLDR = VColorRef(0, 255, 0, 255);
}

VStartEventBox::~VStartEventBox() = default;

bool VStartEventBox::ApplyInfo(const VEventObjectInfo& info) {
  // Refuses other kinds before the unchecked cast below.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 0)) return false;
  const VStartEventBoxInfo& r = static_cast<const VStartEventBoxInfo&>(info);
  m_eSpawnType = r.m_eSpawnType;
  m_sParentZone = r.m_sParentZone;
  return true;
}

void VStartEventBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (pVariable && strcmp(pVariable->GetName(), "m_sParentZone") == 0) destInfo.m_bReadOnly = true;
}
