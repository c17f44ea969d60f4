#include "Vision/Animation/VisAnimControl_cl.h"

#include <algorithm>
#include <cmath>

#include "Base/hkvMath.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"

VisAnimControl_cl::~VisAnimControl_cl() { RemoveAllEventListeners(); }

void VisAnimControl_cl::Play(bool bResetTime) {
  m_bPlaying = true;
  m_bPaused = false;
  if (bResetTime) {
    m_fTime = 0.0f;
    m_bFinished = false;
    m_bEventsAtTimeSent = false;
    OnTimeChanged();
  }
}

void VisAnimControl_cl::StartSequence(const VisAnimEventList_cl* pEvents) {
  m_EventList = pEvents ? *pEvents : VisAnimEventList_cl();
  m_fTime = 0.0f;
  m_bFinished = false;
  m_bEventsAtTimeSent = false;
  OnTimeChanged();
}

void VisAnimControl_cl::JumpToTime(float t, float length) {
  if (!std::isfinite(t)) t = 0.0f;
  m_fTime = hkvMath::clamp(t, 0.0f, length);
  m_bFinished = false;
  m_bEventsAtTimeSent = false;
  OnTimeChanged();
}

void VisAnimControl_cl::AddEventListener(IVisAnimEventListener_cl* l) {
  if (!l || HasEventListener(l)) return;
  m_Listeners.push_back(l);
  l->m_ListenedControls.push_back(this);
}

void VisAnimControl_cl::RemoveEventListener(IVisAnimEventListener_cl* l) {
  // Only a listener found here is touched: a pointer to one that is gone is merely compared.
  auto it = std::find(m_Listeners.begin(), m_Listeners.end(), l);
  if (it == m_Listeners.end()) return;
  m_Listeners.erase(it);
  auto& back = l->m_ListenedControls;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void VisAnimControl_cl::RemoveAllEventListeners() {
  while (!m_Listeners.empty()) RemoveEventListener(m_Listeners.back());
}

bool VisAnimControl_cl::HasEventListener(const IVisAnimEventListener_cl* l) const {
  return std::find(m_Listeners.begin(), m_Listeners.end(), l) != m_Listeners.end();
}

void VisAnimControl_cl::Send(const VisAnimEvent_cl& e) {
  // A listener may remove itself (or another) while being told.
  std::vector<IVisAnimEventListener_cl*> copy = m_Listeners;
  for (IVisAnimEventListener_cl* l : copy)
    if (HasEventListener(l)) SendTo(l, e);
}

void VisAnimControl_cl::SendEvents(float from, float to, bool inclusiveFrom) {
  // The due events are taken first: a listener may change the sequence (and so the list).
  std::vector<VisAnimEvent_cl> due;
  for (int i = 0; i < m_EventList.GetEventCount(); ++i) {
    const VisAnimEvent_cl& e = m_EventList.GetEvent(i);
    bool after = inclusiveFrom ? e.fTimeValue >= from : e.fTimeValue > from;
    if (after && e.fTimeValue <= to) due.push_back(e);
  }
  for (const VisAnimEvent_cl& e : due) Send(e);
}

void VisAnimControl_cl::AdvanceTime(float dt, float len) {
  if (!m_bPlaying || m_bPaused || m_bFinished || !(dt > 0.0f)) return;
  float step = dt * m_fSpeed;
  if (!std::isfinite(step) || step <= 0.0f || len <= 0.0f) return;  // no backward play
  float from = m_fTime, to = m_fTime + step;
  // Events at the start time go out with the first step from it, unless the
  // wrap of a loop that ended there sent them already.
  const bool inclusive = from == 0.0f && !m_bEventsAtTimeSent;
  m_bEventsAtTimeSent = false;
  OnTimeChanged();
  if (to < len) {
    SendEvents(from, to, inclusive);
    m_fTime = to;
    return;
  }
  if (!(m_iFlags & VANIMCTRL_LOOP)) {
    SendEvents(from, len, inclusive);
    m_fTime = len;
    m_bFinished = true;
    VisAnimEvent_cl end;
    end.fTimeValue = len;
    end.iEventID = VIS_ANIM_EVENT_SEQUENCE_END;
    Send(end);
    return;
  }
  // Looping: every event once per pass; a huge step sends each at most twice.
  // The new pass's events up to the time reached (its start included) go out now.
  SendEvents(from, len, inclusive);
  float rest = std::fmod(to - len, len);
  if (to - len >= len) SendEvents(0.0f, len, true);
  SendEvents(0.0f, rest, true);
  m_fTime = rest;
  m_bEventsAtTimeSent = true;
}
