/*
 * Keeps the play state of one sound event as flags and timer readings, from which its played time
 * and end are worked out when asked. Start and Stop change the flags first and raise the manager's
 * callback afterwards, so a handler meets the new state. An end by running out of length is told
 * by the manager's update, which shares m_bEndReported with them so that no start is told finished
 * twice.
 */
#include "Sound/VFmodEvent.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"

VFmodEvent::VFmodEvent(VFmodEventProject* pProject, const VFmodEventDesc* pDesc, int flags)
    : m_spProject(pProject), m_pDesc(pDesc), m_iFlags(flags) {
  for (const VFmodEventParameterDesc& p : pDesc->m_Parameters) m_Parameters.emplace_back(&p);
}

void VFmodEvent::Start() {
  m_bStarted = true;
  m_bStopped = false;
  m_bPaused = false;
  m_fPausedTotal = 0.0f;
  m_fStartTime = Vision::GetTimer()->GetTime();
  // An end not yet told means an earlier start still owes its finished notice; this must be read
  // before the flag is cleared for the new start.
  const bool restarted = !m_bEndReported;
  m_bEndReported = false;
  const unsigned int start = ++m_iStarts;
  VFmodManager& m = VFmodManager::GlobalManager();
  m.RecordStart(*this);
  VFmodEventPtr keep(this);  // a handler may remove the event
  // A handler may stop the event or start it anew: the notices of this start go out while
  // it stands (a start made anew tells its own).
  auto stands = [&] { return m_iStarts == start && !m_bStopped; };
  if (restarted) m.RaiseEventCallback(this, VFmodManager::EVENT_CALLBACK_FINISHED);
  if (stands()) m.RaiseEventCallback(this, VFmodManager::EVENT_CALLBACK_SOUNDDEF_START);
  if (stands()) m.RaiseEventCallback(this, VFmodManager::EVENT_CALLBACK_SOUNDDEF_INFO);
}

VString VFmodEvent::GetFmodGroupEventName() const {
  VString s("/");
  s += m_pDesc->m_sFullName;
  return s;
}

void VFmodEvent::Stop() {
  const bool report = m_bStarted && !m_bEndReported;
  m_bStopped = true;
  if (!report) return;
  // Set before the callback, so a handler that stops the event again raises no second notice.
  m_bEndReported = true;
  VFmodEventPtr keep(this);  // a handler may remove the event
  VFmodManager::GlobalManager().RaiseEventCallback(this, VFmodManager::EVENT_CALLBACK_FINISHED);
}

bool VFmodEvent::IsPlaying() const {
  if (!m_bStarted || m_bStopped) return false;
  return IsLooping() || GetPlayedTime() < GetLength();
}

int VFmodEvent::ToMilliseconds(float seconds, bool round) {
  // In single precision, as the sound system computes them.
  const float ms = seconds * 1000.0f + (round ? 0.5f : 0.0f);
  if (std::isnan(ms)) return 0;
  // 2147483648 is exact in single precision while INT_MAX is not, hence the test with >=. Rounded,
  // 0.0625 s gives 62.5 + 0.5 = 63; cut, it gives 62.
  if (ms >= 2147483648.0f) return INT_MAX;
  if (ms < -2147483648.0f) return INT_MIN;
  return (int)ms;
}

bool VFmodEvent::GetInfo(int& lengthMs, int& positionMs) const {
  if (!m_bStarted) return false;
  lengthMs = IsLooping() ? -1 : ToMilliseconds(GetLength(), true);
  positionMs = ToMilliseconds(GetPlayedTime(), false);  // a pause does not count as played
  return true;
}

void VFmodEvent::SetProgramVolume(float volume) {
  if (std::isfinite(volume)) m_fProgramVolume = volume;
}

void VFmodEvent::Remove() { VFmodManager::GlobalManager().RemoveEvent(this); }

// Play control.

int VFmodEventParameter::SetValue(float fValue) {
  // A negated range test, so that NaN, which fails both comparisons, is refused too.
  if (!(fValue >= m_pDesc->m_fMin && fValue <= m_pDesc->m_fMax)) return FMOD_ERR_INVALID_PARAM;
  m_fValue = fValue;
  return FMOD_OK;
}

void VFmodEvent::Start(bool bAlsoInEditor) {
  (void)bAlsoInEditor;
  Start();
}

void VFmodEvent::Stop(bool bImmediate) {
  (void)bImmediate;
  Stop();
}

void VFmodEvent::SetPaused(bool bPaused) {
  // A repeated call must change nothing: a second pause would move m_fPausedAt forward and count
  // paused time as played.
  if (bPaused == m_bPaused) return;
  const float now = Vision::GetTimer()->GetTime();
  if (bPaused) m_fPausedAt = now;
  else m_fPausedTotal += now - m_fPausedAt;
  m_bPaused = bPaused;
}

float VFmodEvent::GetPlayedTime() const {
  if (!m_bStarted) return 0.0f;
  const float now = m_bPaused ? m_fPausedAt : Vision::GetTimer()->GetTime();
  // Started at 10, paused at 12, resumed at 15 and asked at 16: 16 - 10 - 3 = 3 seconds played.
  return now - m_fStartTime - m_fPausedTotal;
}

VFmodEventParameter* VFmodEvent::GetParameter(const char* szName) {
  if (!szName) return nullptr;
  for (VFmodEventParameter& p : m_Parameters)
    if (strcmp(p.GetName(), szName) == 0) return &p;
  return nullptr;
}
