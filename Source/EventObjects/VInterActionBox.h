// An interaction box: an object the player can use, found by its object key.
#pragma once

#include "EventObjects/VEventBox.h"

class VInterActionBox : public VEventBox {
 public:
  explicit VInterActionBox(const char* szUnused = nullptr);
  ~VInterActionBox() override;

  // The common part, then every field of the record (VInterActionBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetInterActionID() const { return m_iInteractionID; }

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  // The property m_sObjectKey edits the entity's object key (the key batch loading searches).
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void InitFunction() override;

  V_DECLARE_DYNCREATE(VInterActionBox)
  V_DECLARE_VARTABLE(VInterActionBox)

  int m_iInteractionID = 0;
  VString m_sObjectKey;
};
