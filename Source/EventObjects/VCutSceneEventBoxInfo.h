// Record of a cut-scene box (stored image 289 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VCutSceneEventBoxInfo : public VEventBoxInfo {
 public:
  VCutSceneEventBoxInfo() { m_eBoxType = 14; }
  VEventObjectInfo* Clone() const override { return new VCutSceneEventBoxInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 289; }
  const char* GetInfoClassName() const override { return "VCutSceneEventBoxInfo"; }

  char m_strPath[129] = {};  // at most 127 bytes of text; the last byte stays 0

 protected:
  VCutSceneEventBoxInfo(const VCutSceneEventBoxInfo&) = default;
};
