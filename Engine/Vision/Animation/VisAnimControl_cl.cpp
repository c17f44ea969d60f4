#include "Vision/Animation/VisAnimControl_cl.h"

#include <cstddef>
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
  if (!m_Listeners.Add(l)) return;
  l->m_ListenedControls.push_back(this);
}

void VisAnimControl_cl::RemoveEventListener(IVisAnimEventListener_cl* l) {
  // Only a listener found here is touched: a pointer to one that is gone is merely compared.
  if (m_Listeners.Remove(l)) LeaveListener(l);
}

void VisAnimControl_cl::LeaveListener(IVisAnimEventListener_cl* l) {
  // A control is on its listener's list once; the last one added is found first (a
  // listener that stops listening takes its controls off from the back).
  std::vector<VisAnimControl_cl*>& back = l->m_ListenedControls;
  for (size_t i = back.size(); i-- > 0;)
    if (back[i] == this) {
      back.erase(back.begin() + (std::ptrdiff_t)i);
      return;
    }
}

void VisAnimControl_cl::RemoveAllEventListeners() {
  // Leaving touches the listeners' own lists only and calls nothing out: the listeners are
  // visited without a walk's mark (a destructor runs this).
  m_Listeners.Visit([this](IVisAnimEventListener_cl* l) { LeaveListener(l); });
  m_Listeners.Clear();
}

bool VisAnimControl_cl::Send(const VisAnimEvent_cl& e) {
  return m_Listeners.ForEach([&](IVisAnimEventListener_cl* l) { SendTo(l, e); });
}

bool VisAnimControl_cl::SendEvents(float from, float to, bool inclusiveFrom) {
  // The list is held as it is now (a copy shares its events): a listener may change the
  // sequence, the list or destroy the control while the due events go out.
  const VisAnimEventList_cl events = m_EventList;
  const int first = inclusiveFrom ? events.FirstAtOrAfter(from) : events.FirstAfter(from);
  const int end = events.FirstAfter(to);
  for (int i = first; i < end; ++i)
    if (!Send(events.GetEvent(i))) return false;
  return true;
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
    if (!SendEvents(from, to, inclusive)) return;
    m_fTime = to;
    return;
  }
  if (!(m_iFlags & VANIMCTRL_LOOP)) {
    if (!SendEvents(from, len, inclusive)) return;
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
  if (!SendEvents(from, len, inclusive)) return;
  float rest = std::fmod(to - len, len);
  if (to - len >= len && !SendEvents(0.0f, len, true)) return;
  if (!SendEvents(0.0f, rest, true)) return;
  m_fTime = rest;
  m_bEventsAtTimeSent = true;
}
