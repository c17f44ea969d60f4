// Record of a social item exclusion box (stored image 160 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VSocialItemExcludeBoxInfo : public VEventBoxInfo {
 public:
  VSocialItemExcludeBoxInfo() { m_eBoxType = 20; }
  VEventObjectInfo* Clone() const override { return new VSocialItemExcludeBoxInfo(*this); }
  int GetStoredSize() const override { return 160; }
  const char* GetInfoClassName() const override { return "VSocialItemExcludeBoxInfo"; }

 protected:
  VSocialItemExcludeBoxInfo(const VSocialItemExcludeBoxInfo&) = default;
};
