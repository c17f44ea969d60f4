// Record of a maze escape box (stored image 168 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

// Type 10, set in the constructor, marks a record as this kind. Clone goes through the protected
// copy constructor and returns a new object that the caller has to delete.
class VMazeEscapeBoxInfo : public VEventBoxInfo {
 public:
  VMazeEscapeBoxInfo() { m_eBoxType = 10; }
  VEventObjectInfo* Clone() const override { return new VMazeEscapeBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 168; }
  const char* GetInfoClassName() const override { return "VMazeEscapeBoxInfo"; }

  int32_t m_iField = 0;
  int32_t m_iEventObject = 0;

 protected:
  VMazeEscapeBoxInfo(const VMazeEscapeBoxInfo&) = default;
};
