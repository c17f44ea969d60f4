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
  return m_bStarted && !m_bStopped && Vision::GetTimer()->GetTime() < m_fStartTime + GetLength();
}

void VFmodEvent::Remove() { VFmodManager::GlobalManager().RemoveEvent(this); }
