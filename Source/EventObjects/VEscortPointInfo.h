// Record of an escort point (stored image 840 bytes).
#pragma once

#include "EventObjects/VWayPointInfo.h"

class VEscortPointInfo : public VWayPointInfo {
 public:
  VEscortPointInfo() { m_ePointType = 1; }
  VEventObjectInfo* Clone() const override { return new VEscortPointInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // Three texts of 128 bytes make 384, leaving 456 of the 840; resizing an array changes this sum.
  int GetStoredSize() const override { return 840; }
  const char* GetInfoClassName() const override { return "VEscortPointInfo"; }

  char m_szFunction[128] = {};
  char m_sEnableEffectPath[128] = {};
  char m_sDisableEffectPath[128] = {};

 protected:
  // Clone uses this copy; the texts are arrays inside the record, so the copy shares none of them.
  VEscortPointInfo(const VEscortPointInfo&) = default;
};
