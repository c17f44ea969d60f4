// Record of a portal exit box (stored image 164 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VPortalExitBoxInfo : public VEventBoxInfo {
 public:
  VPortalExitBoxInfo() { m_eBoxType = 16; }
  VEventObjectInfo* Clone() const override { return new VPortalExitBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 164; }
  const char* GetInfoClassName() const override { return "VPortalExitBoxInfo"; }

  int32_t m_iParentPortalBoxID = 0;  // m_ID of the portal box that leads here

 protected:
  VPortalExitBoxInfo(const VPortalExitBoxInfo&) = default;
};
