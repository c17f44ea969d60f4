// Base of the point records; on its own the record of a Count point (base fields only).
#pragma once

#include "EventObjects/VEventObjectInfo.h"

class VEventPointInfo : public VEventObjectInfo {
 public:
  VEventPointInfo() { m_eObjectType = eEventObjectType_Point; m_ePointType = eEventPointType_Count; }
  VEventObjectInfo* Clone() const override { return new VEventPointInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 160; }
  const char* GetInfoClassName() const override { return "VEventPointInfo"; }
  int GetTypeNumber() const override { return m_ePointType; }

  int32_t m_ePointType;

 protected:
  VEventPointInfo(const VEventPointInfo&) = default;
};
