// Record of a way point (stored image 456 bytes).
#pragma once

#include "EventObjects/VEventPointInfo.h"

class VWayPointInfo : public VEventPointInfo {
 public:
  static constexpr const char* s_szTypeItems = "None,StartReturnWait,StartReturnGo,Wait,Return,Delete";
  static constexpr const char* s_szBattleTypeItems = "None,Battle";

  VWayPointInfo() { m_ePointType = 0; }
  VEventObjectInfo* Clone() const override { return new VWayPointInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 456; }
  const char* GetInfoClassName() const override { return "VWayPointInfo"; }

  int32_t m_eType = 0;  // None, StartReturnWait, StartReturnGo, Wait, Return, Delete
  int32_t m_iBeforePoint = 0;
  int32_t m_iNextPoint = 0;
  int32_t m_iNextPoint2 = 0;
  int32_t m_iNextPoint3 = 0;
  int32_t m_iNextPoint4 = 0;
  uint8_t m_Reserved[128] = {};  // nothing reads or sets these bytes
  char m_szIdleAction[128] = {};
  uint32_t m_uiIdleActionRatio = 0;
  uint32_t m_uiDelayTime = 0;  // milliseconds
  int32_t m_RepeatCount = 0;  // 0 endless, 1..100 a count
  int32_t m_eBattleType = 0;  // None, Battle

 protected:
  VWayPointInfo(const VWayPointInfo&) = default;
};
