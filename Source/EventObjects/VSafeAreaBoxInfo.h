// Record of a safe area box (stored image 160 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VSafeAreaBoxInfo : public VEventBoxInfo {
 public:
  // Has to equal the type VSafeAreaBox passes to its base and checks in ApplyInfo.
  VSafeAreaBoxInfo() { m_eBoxType = 18; }
  // The copy constructor is protected, so outside code copies a record through this call.
  VEventObjectInfo* Clone() const override { return new VSafeAreaBoxInfo(*this); }
  bool ReadFields(VEventInfoXMLReader& fields) override;
  int GetStoredSize() const override { return 160; }
  const char* GetInfoClassName() const override { return "VSafeAreaBoxInfo"; }

 protected:
  VSafeAreaBoxInfo(const VSafeAreaBoxInfo&) = default;
};
