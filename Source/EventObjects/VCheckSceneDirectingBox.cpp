#include "EventObjects/VCheckSceneDirectingBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VCheckSceneDirectingInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCheckSceneDirectingBox, VEventBox)
  DEFINE_EVENT_VAR(VCheckSceneDirectingBox, m_eType, "m_eType", VULPTYPE_ENUM, "CheckType", "PC", "PC,NPC,Monster", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckSceneDirectingBox, m_iLoopCount, "m_iLoopCount", VULPTYPE_INT, "LoopCount", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckSceneDirectingBox, m_iCheckID, "m_iCheckID", VULPTYPE_INT, "CheckID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckSceneDirectingBox, m_szLua, "m_szLua", VULPTYPE_VSTRING, "Lua", "", nullptr, 8, 512, nullptr)
END_VAR_TABLE

VCheckSceneDirectingBox::VCheckSceneDirectingBox(const char* szUnused) : VEventBox(4, szUnused) {
  m_szLua = "Scripts\\testCut1.lua";
  m_ColorLDR = VColorRef(0, 255, 255, 255);
}

VCheckSceneDirectingBox::~VCheckSceneDirectingBox() = default;

bool VCheckSceneDirectingBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 4)) return false;
  const VCheckSceneDirectingInfo& r = static_cast<const VCheckSceneDirectingInfo&>(info);
  m_eType = r.m_eType;
  m_iLoopCount = r.m_iLoopCount;
  m_iCheckID = r.m_iCheckID;
  m_szLua = r.m_szLua;
  m_iCurrentCount = m_iLoopCount;
  return true;
}

int VCheckSceneDirectingBox::CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) {
  if (m_iLoopCount == 0 || m_iCurrentCount > 0) return VEventBox::CheckCollision(vPrev, vCur);
  return 0;
}
