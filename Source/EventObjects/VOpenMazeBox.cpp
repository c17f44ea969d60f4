/*
 * Tests whether a point is in an open-maze box or in the margin around it. ApplyInfo takes the
 * margins from a type 3 record, PlaceForLevel turns position, size and margins into two fixed
 * boxes, and CheckCollision compares points with those.
 */
#include "EventObjects/VOpenMazeBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VOpenMazeBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VOpenMazeBox, VEventBox)
  DEFINE_EVENT_VAR(VOpenMazeBox, m_iGUI, "m_iGUI", VULPTYPE_INT, "GUI", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VOpenMazeBox, m_fCloseWidth, "m_fCloseWidth", VULPTYPE_FLOAT, "CloseWidth", "100.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VOpenMazeBox, m_fCloseLength, "m_fCloseLength", VULPTYPE_FLOAT, "CloseLength", "100.0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VOpenMazeBox::VOpenMazeBox(const char* szUnused) : VEventBox(3, szUnused) {}

VOpenMazeBox::~VOpenMazeBox() = default;

bool VOpenMazeBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 3)) return false;
  const VOpenMazeBoxInfo& r = static_cast<const VOpenMazeBoxInfo&>(info);
  m_iGUI = r.m_iGUI;
  m_fCloseWidth = r.m_fCloseWidth;
  m_fCloseLength = r.m_fCloseLength;
  return true;
}

bool VOpenMazeBox::PlaceForLevel(int iLevel) {
  const bool placed = VEventBox::PlaceForLevel(iLevel);
  // The boxes are computed here once, so margins changed later have no effect until the next
  // placement. With x at 500, size 200 and close width 100, the inner box spans 400 to 600 and the
  // outer 300 to 700.
  const hkvVec3 half = m_vSize * 0.5f;
  m_vInnerMin = m_vPos - half;
  m_vInnerMax = m_vPos + half;
  m_vOuterMin.set(m_vInnerMin.x - m_fCloseWidth, m_vInnerMin.y - m_fCloseLength, m_vInnerMin.z);
  m_vOuterMax.set(m_vInnerMax.x + m_fCloseWidth, m_vInnerMax.y + m_fCloseLength, m_vInnerMax.z);
  m_bPlaced = true;
  return placed;
}

namespace {
bool Within(const hkvVec3& p, const hkvVec3& lo, const hkvVec3& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}
}  // namespace

int VOpenMazeBox::CheckCollision(const hkvVec3&, const hkvVec3& vCur) {
  if (!m_bPlaced) return 0;
  // The inner box is tested first because its points also lie in the outer one.
  if (Within(vCur, m_vInnerMin, m_vInnerMax)) return 2;
  if (Within(vCur, m_vOuterMin, m_vOuterMax)) return 3;
  return 0;
}
