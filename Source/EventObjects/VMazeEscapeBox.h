// A maze escape box: leads out of a maze to a field and box.
#pragma once

#include "EventObjects/VEventBox.h"

class VMazeEscapeBox : public VEventBox {
 public:
  explicit VMazeEscapeBox(const char* szUnused = nullptr);
  ~VMazeEscapeBox() override;

  // The common part, then every field of the record (VMazeEscapeBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetField() const { return m_iField; }
  int GetEventBoxID() const { return m_iEventObject; }

  V_DECLARE_SERIAL(VMazeEscapeBox, )
  V_DECLARE_VARTABLE(VMazeEscapeBox)

  int m_iField = 0;
  int m_iEventObject = 0;
};
