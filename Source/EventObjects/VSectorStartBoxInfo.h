// Record of a sector start box (stored image 164 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

// Ties box type 19 to one sector number. A Clone is a new heap object that the caller must delete.
class VSectorStartBoxInfo : public VEventBoxInfo {
 public:
  VSectorStartBoxInfo() { m_eBoxType = 19; }
  VEventObjectInfo* Clone() const override { return new VSectorStartBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // The base's 160 bytes plus 4 for m_nSectorID.
  int GetStoredSize() const override { return 164; }
  const char* GetInfoClassName() const override { return "VSectorStartBoxInfo"; }

  int32_t m_nSectorID = 0;

 protected:
  VSectorStartBoxInfo(const VSectorStartBoxInfo&) = default;
};
