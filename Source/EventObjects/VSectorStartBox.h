// A sector start box.
#pragma once

#include "EventObjects/VEventBox.h"

class VSectorStartBox : public VEventBox {
 public:
  explicit VSectorStartBox(const char* szUnused = nullptr);
  ~VSectorStartBox() override;

  // The common part, then every field of the record (VSectorStartBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetSectorID() const { return m_nSectorID; }

  V_DECLARE_SERIAL(VSectorStartBox, )
  V_DECLARE_VARTABLE(VSectorStartBox)

  int m_nSectorID = 0;
};
