// Record of an interaction box (stored image 292 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VInterActionBoxInfo : public VEventBoxInfo {
 public:
  // Must match the 12 that VInterActionBox::ApplyInfo asks for before it casts a record to this
  // class.
  VInterActionBoxInfo() { m_eBoxType = 12; }
  VEventObjectInfo* Clone() const override { return new VInterActionBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 292; }
  const char* GetInfoClassName() const override { return "VInterActionBoxInfo"; }

  int32_t m_iInteractionID = 0;
  char m_sObjectKey[128] = {};

 protected:
  // Protected, so outside code copies a record through Clone, which keeps the derived type.
  VInterActionBoxInfo(const VInterActionBoxInfo&) = default;
};
