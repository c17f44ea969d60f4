// Record of a box that checks monster spawns (stored image 212 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCheckMonsterSpawnInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szTypeItems = "PC,NPC,Monster,DestructionObject";

  VCheckMonsterSpawnInfo() { m_eBoxType = 2; }
  VEventObjectInfo* Clone() const override { return new VCheckMonsterSpawnInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 212; }
  const char* GetInfoClassName() const override { return "VCheckMonsterSpawnInfo"; }

  int32_t m_eType = 0;  // PC, NPC, Monster, DestructionObject
  int32_t m_iLoopCount = 0;
  int32_t m_iEntityID = 0;
  int32_t m_iCheckBox[10] = {};  // elements m_iCheckBox_0 .. m_iCheckBox_9

 protected:
  VCheckMonsterSpawnInfo(const VCheckMonsterSpawnInfo&) = default;
};
