// Record of an event spawn check box (stored image 200 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCheckEventSpawnBoxInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szEvent_TypeItems = "Equilibrium,Hidden";

  VCheckEventSpawnBoxInfo() { m_eBoxType = 15; }
  VEventObjectInfo* Clone() const override { return new VCheckEventSpawnBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 200; }
  const char* GetInfoClassName() const override { return "VCheckEventSpawnBoxInfo"; }

  int32_t m_eEvent_Type = 0;  // Equilibrium, Hidden
  float m_fEvent_Rate = 0;
  float m_fEvent_Delay_Time = 0;
  int32_t m_iEvent_Operation_ID = 0;
  float m_fEvent_Time = 0;
  int32_t m_iSpawn_Box_ID[5] = {};  // elements m_iSpawn_Box_ID_0 .. m_iSpawn_Box_ID_4

 protected:
  VCheckEventSpawnBoxInfo(const VCheckEventSpawnBoxInfo&) = default;
};
