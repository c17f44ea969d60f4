// Record of a server gate box (stored image 172 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

// Carries the gate type and two sector numbers for box type 9, the number that
// VServerGateBox::ApplyInfo asks for.
class VServerGateBoxInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szTypeItems = "Open,Close";

  VServerGateBoxInfo() { m_eBoxType = 9; }
  VEventObjectInfo* Clone() const override { return new VServerGateBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // The base's 160 bytes plus three 4-byte fields: 160 + 12 = 172.
  int GetStoredSize() const override { return 172; }
  const char* GetInfoClassName() const override { return "VServerGateBoxInfo"; }

  int32_t m_eType = 0;  // Open, Close
  int32_t m_iSectorID = 0;
  int32_t m_iNextSectorID = 0;

 protected:
  VServerGateBoxInfo(const VServerGateBoxInfo&) = default;
};
