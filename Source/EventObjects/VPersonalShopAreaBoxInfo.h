// Record of a personal shop area box (stored image 160 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VPersonalShopAreaBoxInfo : public VEventBoxInfo {
 public:
  VPersonalShopAreaBoxInfo() { m_eBoxType = 17; }
  VEventObjectInfo* Clone() const override { return new VPersonalShopAreaBoxInfo(*this); }
  int GetStoredSize() const override { return 160; }
  const char* GetInfoClassName() const override { return "VPersonalShopAreaBoxInfo"; }

 protected:
  VPersonalShopAreaBoxInfo(const VPersonalShopAreaBoxInfo&) = default;
};
