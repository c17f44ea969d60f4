#include "Sound/VFmodEvent.h"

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

bool VFmodEvent::GetInfo(int& lengthMs, int& positionMs) const {
  if (!m_bStarted) return false;
  lengthMs = IsLooping() ? -1 : (int)(GetLength() * 1000.0f + 0.5f);
  positionMs = (int)((Vision::GetTimer()->GetTime() - m_fStartTime) * 1000.0f);
  return true;
}

void VFmodEvent::Remove() { VFmodManager::GlobalManager().RemoveEvent(this); }
