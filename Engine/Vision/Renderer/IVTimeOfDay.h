// The renderer's time-of-day handler: the time of the day as a fraction (0 midnight,
// 0.5 noon, up to 1). The host or a scene script sets it; components that follow
// the day read it every frame.
#pragma once

#include "Base/VRefCounter.h"

class VISION_APIFUNC IVTimeOfDay : public VRefCounter {
 public:
  // The day time, wrapped into 0..1 (a value that is not finite keeps the old one).
  void SetDayTime(float t);
  float GetDayTime() const { return m_fDayTime; }

 private:
  float m_fDayTime = 0.5f;
};
