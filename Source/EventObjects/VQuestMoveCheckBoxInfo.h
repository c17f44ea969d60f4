// Record of a quest move check box (stored image 164 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VQuestMoveCheckBoxInfo : public VEventBoxInfo {
 public:
  // The same 13 that VQuestMoveCheckBox::ApplyInfo demands; change both together.
  VQuestMoveCheckBoxInfo() { m_eBoxType = 13; }
  VEventObjectInfo* Clone() const override { return new VQuestMoveCheckBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  // The 160 bytes of a record without own fields, as in VSafeAreaBoxInfo, plus 4 for
  // m_uiEpisodeCondition.
  int GetStoredSize() const override { return 164; }
  const char* GetInfoClassName() const override { return "VQuestMoveCheckBoxInfo"; }

  uint32_t m_uiEpisodeCondition = 0;

 protected:
  VQuestMoveCheckBoxInfo(const VQuestMoveCheckBoxInfo&) = default;
};
