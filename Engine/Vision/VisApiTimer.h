// The engine timer: time comes from the frame driver, never from the wall clock.
#pragma once

#include "Base/VBase.h"

class VISION_APIFUNC IVTimer {
 public:
  // Seconds since the engine started, as of the current frame.
  float GetTime() const { return (float)m_dTime; }
  double GetTimeD() const { return m_dTime; }
  // Seconds the current frame advances.
  float GetTimeDifference() const { return m_fTimeDiff; }
  // The frame driver advances the time by one frame.
  void Advance(float dt) { m_fTimeDiff = dt; m_dTime += dt; }
  void SetTime(double t) { m_dTime = t; }
  void Reset() { m_dTime = 0; m_fTimeDiff = 0; }

 private:
  double m_dTime = 0;
  float m_fTimeDiff = 0;
};
