#include "EventObjects/VInterActionBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VEventInfoFromObject.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VInterActionBox, VEventBox)
  DEFINE_EVENT_VAR(VInterActionBox, m_iInteractionID, "m_iInteractionID", VULPTYPE_INT, "Interactive table ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VInterActionBox, m_sObjectKey, "m_sObjectKey", VULPTYPE_VSTRING, "Interactive ObjectKey", "", nullptr, 0, 512, "Interaction Key")
END_VAR_TABLE

VInterActionBox::VInterActionBox(const char* szUnused) : VEventBox(12, szUnused) {}

VInterActionBox::~VInterActionBox() = default;

bool VInterActionBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 12)) return false;
  const VInterActionBoxInfo& r = static_cast<const VInterActionBoxInfo&>(info);
  m_iInteractionID = r.m_iInteractionID;
  m_sObjectKey = r.m_sObjectKey;
  SetObjectKey(m_sObjectKey);
  return true;
}

void VInterActionBox::FillRecord(VEventObjectInfo& info) {
  VEventBox::FillRecord(info);
  VInterActionBoxInfo& r = static_cast<VInterActionBoxInfo&>(info);
  VEventInfoFromObject::CopyText(GetObjectKey(), r.m_sObjectKey, (int)sizeof(r.m_sObjectKey));
}

void VInterActionBox::Tick(float) { ++m_iTickCount; }

void VInterActionBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (pVariable && strcmp(pVariable->GetName(), "m_sObjectKey") == 0) destInfo.m_bHidden = true;
}

void VInterActionBox::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (pVar && value && strcmp(pVar->GetName(), "m_sObjectKey") == 0) SetObjectKey(value);
  VEventBox::OnVariableValueChanged(pVar, value);
}

void VInterActionBox::InitFunction() {
  // A box placed with a key shows that key in its property.
  if (m_sObjectKey.IsEmpty()) m_sObjectKey = GetObjectKey();
  VEventBox::InitFunction();
}
