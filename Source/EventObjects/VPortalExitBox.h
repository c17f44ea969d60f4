// A portal exit box: where a portal leads to.
#pragma once

#include "EventObjects/VEventBox.h"

class VPortalExitBox : public VEventBox {
 public:
  explicit VPortalExitBox(const char* szUnused = nullptr);
  ~VPortalExitBox() override;

  // The common part, then every field of the record (VPortalExitBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetParentPortalID() const { return m_iParentPortalBoxID; }
  void SetParentPortalID(int v) { m_iParentPortalBoxID = v; }

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;

  V_DECLARE_SERIAL(VPortalExitBox, )
  V_DECLARE_VARTABLE(VPortalExitBox)

  int m_iParentPortalBoxID = 0;
};
