// A cut-scene box: entering it plays the cut scene m_strPath.
#pragma once

#include "EventObjects/VEventBox.h"

class VCutSceneEventBox : public VEventBox {
 public:
  explicit VCutSceneEventBox(const char* szUnused = nullptr);
  ~VCutSceneEventBox() override;

  // The common part, then every field of the record (VCutSceneEventBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  const char* GetPath() const { return m_strPath.AsChar(); }

  V_DECLARE_SERIAL(VCutSceneEventBox, )
  V_DECLARE_VARTABLE(VCutSceneEventBox)

  VString m_strPath;
  int m_iPlayState = 0;
};
