// An area where social items are excluded.
#pragma once

#include "EventObjects/VEventBox.h"

class VSocialItemExcludeBox : public VEventBox {
 public:
  explicit VSocialItemExcludeBox(const char* szUnused = nullptr);
  ~VSocialItemExcludeBox() override;

  // The common part, then every field of the record (VSocialItemExcludeBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // The four-side test: height is ignored.
  int IsInside(const hkvVec3& vPoint) override { return IsInsidePlanes(vPoint, 4); }

  V_DECLARE_SERIAL(VSocialItemExcludeBox, )
  V_DECLARE_VARTABLE(VSocialItemExcludeBox)
};
