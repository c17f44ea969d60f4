// A portal box: where a jump to another map or box starts.
#pragma once

#include "EventObjects/VEventBox.h"

class VPortalBox : public VEventBox {
 public:
  explicit VPortalBox(const char* szUnused = nullptr);
  ~VPortalBox() override;

  // The common part, then every field of the record (VPortalBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  BOOL IsShowGUI() const { return m_bShowGUI; }
  int GetGUI() const { return m_iGUI; }
  int GetJumpType() const { return m_eJumpType; }
  int GetJumpMap() const { return m_iJumpMap; }
  int GetJumpEventObject() const { return m_iJump; }
  int GetEffectType() const { return m_eEffectType; }
  int GetUIString() const { return m_iUIString; }
  int GetNextSectorID() const { return m_iNextSectorID; }
  BOOL HasCallScript() const { return m_bCallScript; }
  unsigned int GetCompleteEpisode() const { return m_uiCompleteEpisode; }
  bool IsExistEffectInfo() const { return !m_szDisableEffect.IsEmpty() || !m_szEnableEffect.IsEmpty(); }
  // Clear sector slots 0..4; 0 outside.
  int GetClearSectorID(int i) const { return i >= 0 && i < 5 ? m_iClearSectorID[i] : 0; }
  float GetClearSectorChance(int i) const { return i >= 0 && i < 5 ? m_fClearSectorChance[i] : 0.0f; }

  V_DECLARE_SERIAL(VPortalBox, )
  V_DECLARE_VARTABLE(VPortalBox)

  BOOL m_bShowGUI = FALSE;
  int m_iGUI = 0;
  int m_eJumpType = 0;
  int m_iJumpMap = 0;
  int m_iJump = 0;
  int m_eEffectType = -1;
  VString m_szDisableEffect;
  VString m_szEnableEffect;
  int m_iUIString = 0;
  int m_iNextSectorID = 0;
  BOOL m_bCallScript = FALSE;
  unsigned int m_uiOpenEpisode = 0;
  unsigned int m_uiCompleteEpisode = 0;
  float m_fStringOffsetX = 0.0f;
  float m_fStringOffsetY = 0.0f;
  float m_fStringOffsetZ = 0.0f;
  int m_iClearSectorID[5] = {};
  float m_fClearSectorChance[5] = {};
  int m_iMaxUserCount = 0;
  int m_iMaxTimeCount = 0;
};
