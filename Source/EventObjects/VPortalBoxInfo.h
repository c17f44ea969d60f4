// Record of a portal box (stored image 520 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VPortalBoxInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szJumpTypeItems = "Field,Maze,JumpPos,Instance,Paging,District6,InfiniteTower";
  static constexpr const char* s_szEffectTypeItems = "Enable,Disable";

  VPortalBoxInfo() { m_eBoxType = 5; }
  VEventObjectInfo* Clone() const override { return new VPortalBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 520; }
  const char* GetInfoClassName() const override { return "VPortalBoxInfo"; }

  int32_t m_bShowGUI = 0;
  int32_t m_iGUI = 0;
  int32_t m_eJumpType = 0;  // Field, Maze, JumpPos, Instance, Paging, District6, InfiniteTower
  int32_t m_iJumpMap = 0;
  int32_t m_iJump = 0;  // m_ID of the box the portal leads to
  int32_t m_eEffectType = 0;  // Enable, Disable
  char m_szDisableEffect[128] = {};
  char m_szEnableEffect[128] = {};
  int32_t m_iUIString = 0;
  int32_t m_iNextSectorID = 0;
  int32_t m_bCallScript = 0;
  uint32_t m_uiOpenEpisode = 0;
  uint32_t m_uiCompleteEpisode = 0;
  float m_fStringOffsetX = 0;
  float m_fStringOffsetY = 0;
  float m_fStringOffsetZ = 0;
  int32_t m_iClearSectorID[5] = {};  // elements m_iClearSectorID1 .. m_iClearSectorID5
  float m_fClearSectorChance[5] = {};  // elements m_fClearSectorChance1 .. m_fClearSectorChance5
  int32_t m_iMaxUserCount = 0;
  int32_t m_iMaxTimeCount = 0;

 protected:
  VPortalBoxInfo(const VPortalBoxInfo&) = default;
};
