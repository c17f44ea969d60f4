#include "Sound/VFmodEvent.h"

#include <climits>
#include <cmath>

#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"

VFmodEvent::VFmodEvent(VFmodEventProject* pProject, const VFmodEventDesc* pDesc, int flags)
    : m_spProject(pProject), m_pDesc(pDesc), m_iFlags(flags) {}

void VFmodEvent::Start() {
  m_bStarted = true;
  m_bStopped = false;
  m_fStartTime = Vision::GetTimer()->GetTime();
  VFmodManager::GlobalManager().RecordStart(*this);
}

void VFmodEvent::Stop() { m_bStopped = true; }

bool VFmodEvent::IsPlaying() const {
  if (!m_bStarted || m_bStopped) return false;
  return IsLooping() || Vision::GetTimer()->GetTime() < m_fStartTime + GetLength();
}

int VFmodEvent::ToMilliseconds(float seconds, bool round) {
  // In single precision, as the sound system computes them.
  const float ms = seconds * 1000.0f + (round ? 0.5f : 0.0f);
  if (std::isnan(ms)) return 0;
  if (ms >= 2147483648.0f) return INT_MAX;
  if (ms < -2147483648.0f) return INT_MIN;
  return (int)ms;
}

bool VFmodEvent::GetInfo(int& lengthMs, int& positionMs) const {
  if (!m_bStarted) return false;
  lengthMs = IsLooping() ? -1 : ToMilliseconds(GetLength(), true);
  positionMs = ToMilliseconds(Vision::GetTimer()->GetTime() - m_fStartTime, false);
  return true;
}

void VFmodEvent::SetProgramVolume(float volume) {
  if (std::isfinite(volume)) m_fProgramVolume = volume;
}

void VFmodEvent::Remove() { VFmodManager::GlobalManager().RemoveEvent(this); }
