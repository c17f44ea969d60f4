// The engine timer: time comes from the frame driver, never from the wall clock.
#pragma once

#include <cmath>
#include <cstdint>

#include "Base/VBase.h"

class VISION_APIFUNC IVTimer {
 public:
  // Seconds since the engine started, as of the current frame.
  float GetTime() const { return (float)m_dTime; }
  double GetTimeD() const { return m_dTime; }
  // Whole milliseconds since the engine started, as of the current frame (wrapping
  // after 2^32, as the system's tick counter does).
  uint32_t GetTickCount() const { return (uint32_t)std::fmod(std::floor(m_dTime * 1000.0), 4294967296.0); }
  // Seconds the current frame advances.
  float GetTimeDifference() const { return m_fTimeDiff; }
  // The frame driver advances the time by one frame; a frozen timer stands
  // still and gives a step of 0.
  void Advance(float dt) {
    m_fTimeDiff = m_bFrozen ? 0.0f : dt;
    m_dTime += m_fTimeDiff;
  }
  void SetTime(double t) { m_dTime = t; }
  // Freezing pauses the engine's clock (the editor's pause); frames still run.
  void SetFrozen(bool frozen) { m_bFrozen = frozen; }
  bool IsFrozen() const { return m_bFrozen; }
  void Reset() { m_dTime = 0; m_fTimeDiff = 0; m_bFrozen = false; }

 private:
  double m_dTime = 0;
  float m_fTimeDiff = 0;
  bool m_bFrozen = false;
};
