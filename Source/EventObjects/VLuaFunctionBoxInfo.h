// Record of a Lua function box (stored image 296 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VLuaFunctionBoxInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szTypeItems = "Self,Party,Monster,NPC,Warp";

  VLuaFunctionBoxInfo() { m_eBoxType = 11; }
  VEventObjectInfo* Clone() const override { return new VLuaFunctionBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 296; }
  const char* GetInfoClassName() const override { return "VLuaFunctionBoxInfo"; }

  int32_t m_eType = 0;  // Self, Party, Monster, NPC, Warp
  char m_szFunction[128] = {};
  int32_t m_iCheckID = 0;

 protected:
  VLuaFunctionBoxInfo(const VLuaFunctionBoxInfo&) = default;
};
