#include "EventObjects/VCheckMonsterSpawnBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCheckMonsterSpawnBox, VEventBox)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_eType, "m_eType", VULPTYPE_ENUM, "CheckType", "PC", "PC,NPC,Monster,DestructionObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iLoopCount, "m_iLoopCount", VULPTYPE_INT, "LoopCount", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iEntityID, "m_iEntityID", VULPTYPE_INT, "Target ID to work with this box to collide (as CheckType and find the target in combination)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[0], "m_iCheckBox[0]", VULPTYPE_INT, "CheckBoxID0", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[1], "m_iCheckBox[1]", VULPTYPE_INT, "CheckBoxID1", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[2], "m_iCheckBox[2]", VULPTYPE_INT, "CheckBoxID2", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[3], "m_iCheckBox[3]", VULPTYPE_INT, "CheckBoxID3", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[4], "m_iCheckBox[4]", VULPTYPE_INT, "CheckBoxID4", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[5], "m_iCheckBox[5]", VULPTYPE_INT, "CheckBoxID5", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[6], "m_iCheckBox[6]", VULPTYPE_INT, "CheckBoxID6", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[7], "m_iCheckBox[7]", VULPTYPE_INT, "CheckBoxID7", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[8], "m_iCheckBox[8]", VULPTYPE_INT, "CheckBoxID8", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VCheckMonsterSpawnBox, m_iCheckBox[9], "m_iCheckBox[9]", VULPTYPE_INT, "CheckBoxID9", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VCheckMonsterSpawnBox::VCheckMonsterSpawnBox(const char* szUnused) : VEventBox(2, szUnused) {
  m_ColorLDR = VColorRef(0, 0, 0, 0);
}

VCheckMonsterSpawnBox::~VCheckMonsterSpawnBox() = default;

bool VCheckMonsterSpawnBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 2)) return false;
  const VCheckMonsterSpawnInfo& r = static_cast<const VCheckMonsterSpawnInfo&>(info);
  m_eType = r.m_eType;
  m_iLoopCount = r.m_iLoopCount;
  m_iEntityID = r.m_iEntityID;
  for (int i = 0; i < 10; ++i) m_iCheckBox[i] = r.m_iCheckBox[i];
  m_iRemainCount = m_iLoopCount;
  return true;
}

int VCheckMonsterSpawnBox::CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) {
  if (m_iLoopCount == 0) return VEventBox::CheckCollision(vPrev, vCur);
  if (m_iRemainCount <= 0) return 0;
  const int hit = VEventBox::CheckCollision(vPrev, vCur);
  if (hit == 1) --m_iRemainCount;
  return hit;
}
