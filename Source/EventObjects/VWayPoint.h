// A waypoint: monster paths chain these together by their identifiers.
#pragma once

#include "EventObjects/VEventPoint.h"

class VWayPoint : public VEventPoint {
 public:
  explicit VWayPoint(int ePointType = eEventPointType_Way, const char* szUnused = nullptr);
  ~VWayPoint() override;

  // The common part, then the waypoint fields; false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // The waypoint's record has both corners at its position (an escort point keeps the
  // corners of its size).
  void FillRecord(VEventObjectInfo& info) override;

  int GetWayPointType() const { return m_eType; }
  int GetBattleType() const { return m_eBattleType; }
  int GetBeforePoint() const { return m_iBeforePoint; }
  int GetNextPoint() const { return m_iNextPoint; }
  // Next points 0..3 (m_iNextPoint .. m_iNextPoint4); 0 outside.
  int GetNextPointByIndex(int i) const;
  const char* GetIdleAction() const { return m_szIdleAction.AsChar(); }
  unsigned int GetIdleActionRatio() const { return m_uiIdleActionRatio; }
  unsigned int GetDelayTime() const { return m_uiDelayTime; }
  int GetRepeatCount() const { return m_RepeatCount; }

  V_DECLARE_SERIAL(VWayPoint, )
  V_DECLARE_VARTABLE(VWayPoint)

  int m_eType = 0;  // None, StartReturnWait, StartReturnGo, Wait, Return, Delete
  int m_eBattleType = 0;  // None, Battle
  int m_iBeforePoint = 0;
  int m_iNextPoint = 0;
  int m_iNextPoint2 = 0;
  int m_iNextPoint3 = 0;
  int m_iNextPoint4 = 0;
  int m_iReserved[2] = {};
  VString m_szIdleAction;
  unsigned int m_uiIdleActionRatio = 0;
  unsigned int m_uiDelayTime = 0;  // milliseconds
  int m_RepeatCount = 0;  // 0 endless, 1..100 a count

 protected:
  // Copies the waypoint fields of a waypoint or escort record.
  void ApplyWayPointInfo(const VEventObjectInfo& info);
};
