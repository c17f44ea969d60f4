// A personal shop area box.
#pragma once

#include "EventObjects/VEventBox.h"

class VPersonalShopAreaBox : public VEventBox {
 public:
  explicit VPersonalShopAreaBox(const char* szUnused = nullptr);
  ~VPersonalShopAreaBox() override;

  // The common part, then every field of the record (VPersonalShopAreaBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  V_DECLARE_SERIAL(VPersonalShopAreaBox, )
  V_DECLARE_VARTABLE(VPersonalShopAreaBox)
};
