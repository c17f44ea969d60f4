// A start box: where players enter the level.
#pragma once

#include "EventObjects/VEventBox.h"

class VStartEventBox : public VEventBox {
 public:
  explicit VStartEventBox(const char* szUnused = nullptr);
  ~VStartEventBox() override;

  // The common part, then every field of the record (VStartEventBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;

  V_DECLARE_SERIAL(VStartEventBox, )
  V_DECLARE_VARTABLE(VStartEventBox)

  int m_eSpawnType = 0;
  VString m_sParentZone;
};
