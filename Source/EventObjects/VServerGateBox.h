// A server gate box.
#pragma once

#include "EventObjects/VEventBox.h"

class VServerGateBox : public VEventBox {
 public:
  explicit VServerGateBox(const char* szUnused = nullptr);
  ~VServerGateBox() override;

  // The common part, then every field of the record (VServerGateBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetType() const { return m_eType; }
  void SetSectorID(int v) { m_iSectorID = v; }
  int GetSectorID() const { return m_iSectorID; }
  int GetNextSectorID() const { return m_iNextSectorID; }

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;

  V_DECLARE_SERIAL(VServerGateBox, )
  V_DECLARE_VARTABLE(VServerGateBox)

  int m_eType = 0;
  int m_iSectorID = 0;
  int m_iNextSectorID = 0;
};
