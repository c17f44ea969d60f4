// A quest move check box.
#pragma once

#include "EventObjects/VEventBox.h"

class VQuestMoveCheckBox : public VEventBox {
 public:
  explicit VQuestMoveCheckBox(const char* szUnused = nullptr);
  ~VQuestMoveCheckBox() override;

  // The common part, then every field of the record (VQuestMoveCheckBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  unsigned int GetEpisodeCondition() const { return m_uiEpisodeCondition; }

  V_DECLARE_SERIAL(VQuestMoveCheckBox, )
  V_DECLARE_VARTABLE(VQuestMoveCheckBox)

  unsigned int m_uiEpisodeCondition = 0;
};
