// A Lua function box: the host calls m_szFunction for its targets.
#pragma once

#include "EventObjects/VEventBox.h"

class VLuaFunctionBox : public VEventBox {
 public:
  explicit VLuaFunctionBox(const char* szUnused = nullptr);
  ~VLuaFunctionBox() override;

  // The common part, then every field of the record (VLuaFunctionBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetType() const { return m_eType; }
  const char* GetFunction() const { return m_szFunction.AsChar(); }
  int GetCheckID() const { return m_iCheckID; }

  V_DECLARE_SERIAL(VLuaFunctionBox, )
  V_DECLARE_VARTABLE(VLuaFunctionBox)

  int m_eType = 0;
  VString m_szFunction;
  int m_iCheckID = 0;
  bool m_bFlag = true;
  int m_iValue = 0;
};
