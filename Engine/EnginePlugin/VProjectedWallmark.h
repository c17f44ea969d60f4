// A projected wallmark: its far distance and far-clip class.
#pragma once

#include "Base/VRefCounter.h"

class VISION_APIFUNC VProjectedWallmark : public VRefCounter {
 public:
  void SetFarClipDistance(float f) { m_fFarClipDistance = f; }
  float GetFarClipDistance() const { return m_fFarClipDistance; }
  int m_iFarClipClass = 0;

 private:
  float m_fFarClipDistance = 0.0f;
};

typedef VSmartPtr<VProjectedWallmark> VProjectedWallmarkPtr;
