// Record of a sector check box (stored image 296 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCheckSectorBoxInfo : public VEventBoxInfo {
 public:
  // The type number is set in the constructor body, since a base member cannot stand in this
  // class's initializer list.
  VCheckSectorBoxInfo() { m_eBoxType = 8; }
  VEventObjectInfo* Clone() const override { return new VCheckSectorBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // The fields below take 4 + 128 + 4 = 136 bytes, leaving 160 of the 296.
  int GetStoredSize() const override { return 296; }
  const char* GetInfoClassName() const override { return "VCheckSectorBoxInfo"; }

  int32_t m_iCheckSector = 0;
  char m_szLua[128] = {};
  int32_t m_iCheckGate = 0;

 protected:
  VCheckSectorBoxInfo(const VCheckSectorBoxInfo&) = default;
};
