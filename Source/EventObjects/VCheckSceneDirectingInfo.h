// Record of a scene-directing check box (stored image 300 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCheckSceneDirectingInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szTypeItems = "PC,NPC,Monster";

  VCheckSceneDirectingInfo() { m_eBoxType = 4; }
  VEventObjectInfo* Clone() const override { return new VCheckSceneDirectingInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 300; }
  const char* GetInfoClassName() const override { return "VCheckSceneDirectingInfo"; }

  int32_t m_eType = 0;  // PC, NPC, Monster
  int32_t m_iLoopCount = 0;
  int32_t m_iCheckID = 0;
  char m_szLua[128] = {};

 protected:
  VCheckSceneDirectingInfo(const VCheckSceneDirectingInfo&) = default;
};
