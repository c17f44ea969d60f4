// A sector check box.
#pragma once

#include "EventObjects/VEventBox.h"

class VCheckSectorBox : public VEventBox {
 public:
  explicit VCheckSectorBox(const char* szUnused = nullptr);
  ~VCheckSectorBox() override;

  // The common part, then every field of the record (VCheckSectorBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetCheckSector() const { return m_iCheckSector; }
  const char* GetLua() const { return m_szLua.AsChar(); }
  int GetCheckGate() const { return m_iCheckGate; }

  V_DECLARE_SERIAL(VCheckSectorBox, )
  V_DECLARE_VARTABLE(VCheckSectorBox)

  int m_iCheckSector = 0;
  VString m_szLua;
  int m_iCheckGate = 0;
};
