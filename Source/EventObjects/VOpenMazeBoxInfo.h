// Record of an open-maze box (stored image 172 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

// The constructor's type 3 is what VOpenMazeBox::ApplyInfo asks for before casting to this class.
// Both margins start at 0 here, whereas a new box starts them at 100.
class VOpenMazeBoxInfo : public VEventBoxInfo {
 public:
  VOpenMazeBoxInfo() { m_eBoxType = 3; }
  VEventObjectInfo* Clone() const override { return new VOpenMazeBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 172; }
  const char* GetInfoClassName() const override { return "VOpenMazeBoxInfo"; }

  int32_t m_iGUI = 0;
  float m_fCloseWidth = 0;
  float m_fCloseLength = 0;

 protected:
  VOpenMazeBoxInfo(const VOpenMazeBoxInfo&) = default;
};
