#include "EventObjects/VPortalBox.h"

#include "EventObjects/VPortalBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VPortalBox, VEventBox)
  DEFINE_EVENT_VAR(VPortalBox, m_bShowGUI, "m_bShowGUI", VULPTYPE_BOOL, "Visible of GUI(True or False)", "FALSE", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iGUI, "m_iGUI", VULPTYPE_INT, "ID of 'tb_Maze_Entry_Gui'", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_eJumpType, "m_eJumpType", VULPTYPE_ENUM, "moving type", "Field", "Field,Maze,JumpPos,Instance,Paging,District6,InfiniteTower", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iJumpMap, "m_iJumpMap", VULPTYPE_INT, "Jump map ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iJump, "m_iJump", VULPTYPE_INT, "m_ID of VStartEventBox be moved", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_eEffectType, "m_eEffectType", VULPTYPE_ENUM, "An initial activation state of the portal(Enable of Disable)", "Enable", "Enable,Disable", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_szDisableEffect, "m_szDisableEffect", VULPTYPE_VSTRING, "Output of the non-active state VFX resource path", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_szEnableEffect, "m_szEnableEffect", VULPTYPE_VSTRING, "Output of the active state VFX resource path", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iUIString, "m_iUIString", VULPTYPE_INT, "UI String", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iNextSectorID, "m_iNextSectorID", VULPTYPE_INT, "ID of next sector", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_bCallScript, "m_bCallScript", VULPTYPE_BOOL, "Will you call the script?", "FALSE", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_uiOpenEpisode, "m_uiOpenEpisode", VULPTYPE_INT, "Hold or break the episode activation", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_uiCompleteEpisode, "m_uiCompleteEpisode", VULPTYPE_INT, "Deactivated upon completion of the episode", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetX, "m_fStringOffsetX", VULPTYPE_FLOAT, "UI String Offset X", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetY, "m_fStringOffsetY", VULPTYPE_FLOAT, "UI String Offset Y", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetZ, "m_fStringOffsetZ", VULPTYPE_FLOAT, "UI String Offset Z", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[0], "m_iClearSectorID1", VULPTYPE_INT, "ClearSectorID 1", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[1], "m_iClearSectorID2", VULPTYPE_INT, "ClearSectorID 2", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[2], "m_iClearSectorID3", VULPTYPE_INT, "ClearSectorID 3", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[3], "m_iClearSectorID4", VULPTYPE_INT, "ClearSectorID 4", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[4], "m_iClearSectorID5", VULPTYPE_INT, "ClearSectorID 5", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[0], "m_fClearSectorChance1", VULPTYPE_FLOAT, "ClearSector Chance 1", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[1], "m_fClearSectorChance2", VULPTYPE_FLOAT, "ClearSector Chance 2", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[2], "m_fClearSectorChance3", VULPTYPE_FLOAT, "ClearSector Chance 3", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[3], "m_fClearSectorChance4", VULPTYPE_FLOAT, "ClearSector Chance 4", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[4], "m_fClearSectorChance5", VULPTYPE_FLOAT, "ClearSector Chance 5", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iMaxUserCount, "m_iMaxUserCount", VULPTYPE_INT, "MaxUserCount", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iMaxTimeCount, "m_iMaxTimeCount", VULPTYPE_INT, "MaxTimeCount", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VPortalBox::VPortalBox(const char* szUnused) : VEventBox(5, szUnused) {
  m_ColorLDR = VColorRef(0, 255, 0, 255);
}

VPortalBox::~VPortalBox() = default;

bool VPortalBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 5)) return false;
  const VPortalBoxInfo& r = static_cast<const VPortalBoxInfo&>(info);
  for (int i = 0; i < 5; ++i) {
    m_iClearSectorID[i] = r.m_iClearSectorID[i];
    m_fClearSectorChance[i] = r.m_fClearSectorChance[i];
  }
  m_bShowGUI = r.m_bShowGUI;
  m_iGUI = r.m_iGUI;
  m_eJumpType = r.m_eJumpType;
  m_iJumpMap = r.m_iJumpMap;
  m_iJump = r.m_iJump;
  m_eEffectType = r.m_eEffectType;
  m_szDisableEffect = r.m_szDisableEffect;
  m_szEnableEffect = r.m_szEnableEffect;
  m_iUIString = r.m_iUIString;
  m_iNextSectorID = r.m_iNextSectorID;
  m_bCallScript = r.m_bCallScript;
  m_uiOpenEpisode = r.m_uiOpenEpisode;
  m_uiCompleteEpisode = r.m_uiCompleteEpisode;
  m_fStringOffsetX = r.m_fStringOffsetX;
  m_fStringOffsetY = r.m_fStringOffsetY;
  m_fStringOffsetZ = r.m_fStringOffsetZ;
  m_iMaxUserCount = r.m_iMaxUserCount;
  m_iMaxTimeCount = r.m_iMaxTimeCount;
  return true;
}
