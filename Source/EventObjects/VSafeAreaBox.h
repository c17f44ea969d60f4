// A safe area box.
#pragma once

#include "EventObjects/VEventBox.h"

class VSafeAreaBox : public VEventBox {
 public:
  explicit VSafeAreaBox(const char* szUnused = nullptr);
  ~VSafeAreaBox() override;

  // The common part, then every field of the record (VSafeAreaBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  V_DECLARE_SERIAL(VSafeAreaBox, )
  V_DECLARE_VARTABLE(VSafeAreaBox)
};
