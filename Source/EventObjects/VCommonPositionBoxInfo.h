// Record of a common-position box (stored image 172 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCommonPositionBoxInfo : public VEventBoxInfo {
 public:
  // Exchange passes this list with m_eEntityType. The variable table in VCommonPositionBox.cpp
  // spells out the same names, so change both together.
  static constexpr const char* s_szEntityTypeItems = "PC,NPC,Monster,None";

  VCommonPositionBoxInfo() { m_eBoxType = 6; }
  VEventObjectInfo* Clone() const override { return new VCommonPositionBoxInfo(*this); }
  bool ReadFields(VEventInfoXMLReader& fields) override;
  void Exchange(IVEventInfoExchange& ex) override;
  // Three 4-byte fields make 12 bytes, leaving 160 of the 172.
  int GetStoredSize() const override { return 172; }
  const char* GetInfoClassName() const override { return "VCommonPositionBoxInfo"; }

  int32_t m_eEntityType = 0;  // PC, NPC, Monster, None
  int32_t m_iEntityID = 0;
  int32_t m_iGroup = 0;

 protected:
  // Protected, so outside code copies through Clone, which keeps the derived type.
  VCommonPositionBoxInfo(const VCommonPositionBoxInfo&) = default;
};
