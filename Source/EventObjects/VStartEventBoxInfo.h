// Record of a start box (stored image 292 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

// Carries the spawn type and parent zone name for box type 0, the number that
// VStartEventBox::ApplyInfo asks for.
class VStartEventBoxInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szSpawnTypeItems = "Center,Random";

  VStartEventBoxInfo() { m_eBoxType = 0; }
  VEventObjectInfo* Clone() const override { return new VStartEventBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // The base's 160 bytes, 4 for the spawn type and 128 for the zone text make 292.
  int GetStoredSize() const override { return 292; }
  const char* GetInfoClassName() const override { return "VStartEventBoxInfo"; }

  int32_t m_eSpawnType = 0;  // Center, Random
  char m_sParentZone[128] = {};

 protected:
  VStartEventBoxInfo(const VStartEventBoxInfo&) = default;
};
