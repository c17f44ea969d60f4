// Base of the 21 box records: adds the box type.
#pragma once

#include "EventObjects/VEventObjectInfo.h"

// Marks the record as a box on construction and gives the box type as its type number, exchanged
// as one nameless integer after the base fields.
class VEventBoxInfo : public VEventObjectInfo {
 public:
  VEventBoxInfo() { m_eObjectType = eEventObjectType_Box; }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 160; }
  const char* GetInfoClassName() const override { return "VEventBoxInfo"; }
  int GetTypeNumber() const override { return m_eBoxType; }

  int32_t m_eBoxType = eEventBoxType_Start;

 protected:
  VEventBoxInfo(const VEventBoxInfo&) = default;
};
