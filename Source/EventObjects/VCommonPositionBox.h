// A common-position box: a place the host puts entities of a group.
#pragma once

#include "EventObjects/VEventBox.h"

class VCommonPositionBox : public VEventBox {
 public:
  explicit VCommonPositionBox(const char* szUnused = nullptr);
  ~VCommonPositionBox() override;

  // The common part, then every field of the record (VCommonPositionBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetEntityType() const { return m_eEntityType; }
  int GetEntityID() const { return m_iEntityID; }
  int GetGroup() const { return m_iGroup; }

  V_DECLARE_SERIAL(VCommonPositionBox, )
  V_DECLARE_VARTABLE(VCommonPositionBox)

  int m_eEntityType = 0;
  int m_iEntityID = 0;
  int m_iGroup = 0;
};
