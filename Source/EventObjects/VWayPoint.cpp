/*
 * Implements a path point that links to one earlier point and up to four next ones by number.
 * Records go both ways: FillRecord writes the position into one, and ApplyInfo checks a record's
 * kind before ApplyWayPointInfo copies its fields.
 */
#include "EventObjects/VWayPoint.h"

#include "EventObjects/VWayPointInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VWayPoint, VEventPoint)
  DEFINE_VAR_ENUM(VWayPoint, m_eType, "Type", "None", "None,StartReturnWait,StartReturnGo,Wait,Return,Delete", 0, 0)
  DEFINE_VAR_ENUM(VWayPoint, m_eBattleType, "BattleType", "None", "None,Battle", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_iBeforePoint, "BeforeWayPoint", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_iNextPoint, "NextWayPoint", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_iNextPoint2, "NextWayPoint2", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_iNextPoint3, "NextWayPoint3", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_iNextPoint4, "NextWayPoint4", "0", 0, 0)
  DEFINE_VAR_VSTRING(VWayPoint, m_szIdleAction, "IdleAction", "", 512, 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_uiIdleActionRatio, "IdleActionRatio", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_uiDelayTime, "unit[ms]", "0", 0, 0)
  DEFINE_VAR_INT(VWayPoint, m_RepeatCount, "0 : endlessloop, 1 ~ 100 : oder to move by input count.", "0", 0, 0)
END_VAR_TABLE

VWayPoint::VWayPoint(int ePointType, const char* szUnused) : VEventPoint(ePointType, szUnused) {
  m_ColorLDR = VColorRef(255, 0, 0, 255);
}

VWayPoint::~VWayPoint() = default;

int VWayPoint::GetNextPointByIndex(int i) const {
  switch (i) {
    case 0: return m_iNextPoint;
    case 1: return m_iNextPoint2;
    case 2: return m_iNextPoint3;
    case 3: return m_iNextPoint4;
    // Unset links also hold 0 by default, so a caller can't tell them from a bad index.
    default: return 0;
  }
}

void VWayPoint::FillRecord(VEventObjectInfo& info) {
  VEventPoint::FillRecord(info);
  // A derived point of another type stops here and keeps the corners the base call left in the
  // record.
  if (m_ePointType != eEventPointType_Way) return;
  info.m_vPosTopLeft = m_vPos;
  info.m_vPosBottomRight = m_vPos;
}

// Checks no kind itself: the caller must pass a VWayPointInfo or a type derived from it, or the
// cast below reads foreign memory.
void VWayPoint::ApplyWayPointInfo(const VEventObjectInfo& info) {
  ApplyBaseInfo(info);
  const VWayPointInfo& r = static_cast<const VWayPointInfo&>(info);
  m_eType = r.m_eType;
  m_iBeforePoint = r.m_iBeforePoint;
  m_iNextPoint = r.m_iNextPoint;
  m_iNextPoint2 = r.m_iNextPoint2;
  m_iNextPoint3 = r.m_iNextPoint3;
  m_iNextPoint4 = r.m_iNextPoint4;
  m_szIdleAction = r.m_szIdleAction;
  m_uiIdleActionRatio = r.m_uiIdleActionRatio;
  m_uiDelayTime = r.m_uiDelayTime;
  m_RepeatCount = r.m_RepeatCount;
  m_eBattleType = r.m_eBattleType;
}

bool VWayPoint::ApplyInfo(const VEventObjectInfo& info) {
  // Both numbers are needed, since boxes and points number their types separately: type 0 is a
  // start box among boxes and a way point among points.
  if (info.m_eObjectType != eEventObjectType_Point || info.GetTypeNumber() != eEventPointType_Way) return false;
  ApplyWayPointInfo(info);
  return true;
}
