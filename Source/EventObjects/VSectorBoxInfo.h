// Record of a sector box (stored image 464 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VSectorBoxInfo : public VEventBoxInfo {
 public:
  // Position in a list is the stored number: General is 0 and Boss 1. Reordering the items would
  // change the meaning of numbers already held in records.
  static constexpr const char* s_szTypeItems = "General,Boss";
  static constexpr const char* s_szClearTypeItems = "Kill,Always,None,Kill_Perpect,ModeClear";
  static constexpr const char* s_szSectorExitTypeItems = "Portal,Gate";

  VSectorBoxInfo() { m_eBoxType = 7; }
  VEventObjectInfo* Clone() const override { return new VSectorBoxInfo(*this); }
  bool ReadFields(VEventInfoXMLReader& fields) override;
  void Exchange(IVEventInfoExchange& ex) override;
  // 160 bytes as for a record without own fields, plus 304 here: two texts of 128, seven single
  // values (28) and five ratios (20).
  int GetStoredSize() const override { return 464; }
  const char* GetInfoClassName() const override { return "VSectorBoxInfo"; }

  int32_t m_eType = 0;  // General, Boss
  // VSectorBox::ApplyInfo assigns this as a C string, so it must stay terminated: at most 127
  // bytes of text.
  char m_szEnterLua[128] = {};
  int32_t m_eClearType = 0;  // Kill, Always, None, Kill_Perpect, ModeClear
  int32_t m_iClearKillRatio = 0;
  char m_szClearLua[128] = {};
  int32_t m_iSectorTitle = 0;
  int32_t m_iSectorExitType = 0;  // Portal, Gate
  int32_t m_iSectorExitID = 0;
  int32_t m_iRelativeSectorID = 0;
  int32_t m_iConditionKillRatio[5] = {};  // elements m_iConditionKillRatio_1Step .. m_iConditionKillRatio_5Step

 protected:
  VSectorBoxInfo(const VSectorBoxInfo&) = default;
};
