// An event spawn check box: links up to five spawn boxes to a timed event.
#pragma once

#include "EventObjects/VEventBox.h"

class VCheckEventSpawnBox : public VEventBox {
 public:
  explicit VCheckEventSpawnBox(const char* szUnused = nullptr);
  ~VCheckEventSpawnBox() override;

  // The common part, then every field of the record (VCheckEventSpawnBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // Index 0..9 (0..4 carry the spawn-box ids); 0 outside.
  int GetCheckBoxID(int i) const { return i >= 0 && i < 10 ? m_iSpawn_Box_ID[i] : 0; }
  bool GetCheckedBox() const { return m_bChecked; }
  void SetCheckedBox(bool b) { m_bChecked = b; }
  int GetEventType() const { return m_eEvent_Type; }
  float GetEventRate() const { return m_fEvent_Rate; }
  float GetEventDelayTime() const { return m_fEvent_Delay_Time; }
  int GetEventOperationID() const { return m_iEvent_Operation_ID; }
  float GetEventTime() const { return m_fEvent_Time; }

  V_DECLARE_SERIAL(VCheckEventSpawnBox, )
  V_DECLARE_VARTABLE(VCheckEventSpawnBox)

  int m_eEvent_Type = 0;
  float m_fEvent_Rate = 0.0f;
  float m_fEvent_Delay_Time = 1.0f;
  int m_iEvent_Operation_ID = 0;
  float m_fEvent_Time = 1000.0f;
  int m_iSpawn_Box_ID[10] = {};
  bool m_bChecked = false;
};
