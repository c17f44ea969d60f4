#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

#include <algorithm>

#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

VisSkeletalAnimControl_cl::VisSkeletalAnimControl_cl(VisSkeleton_cl* skeleton, int flags)
    : IVisAnimResultGenerator_cl(skeleton), m_iFlags(flags) {}

VisSkeletalAnimControl_cl::~VisSkeletalAnimControl_cl() {
  while (!m_Listeners.empty()) RemoveEventListener(m_Listeners.back());
  SetAnimSequence(nullptr);
}

void VisSkeletalAnimControl_cl::SetAnimSequence(VisSkeletalAnimSequence_cl* seq) {
  if (seq == m_pSequence) return;
  if (seq) seq->AddRef();
  if (m_pSequence) m_pSequence->Release();
  m_pSequence = seq;
  m_EventList = seq ? seq->GetEventList() : VisAnimEventList_cl();
  m_fTime = 0.0f;
  m_bFinished = false;
  m_bEventsAtTimeSent = false;
  MarkChanged();
}

void VisSkeletalAnimControl_cl::Play(bool bResetTime) {
  m_bPlaying = true;
  m_bPaused = false;
  if (bResetTime) {
    m_fTime = 0.0f;
    m_bFinished = false;
    m_bEventsAtTimeSent = false;
    MarkChanged();
  }
}

void VisSkeletalAnimControl_cl::SetCurrentSequenceTime(float t) {
  float len = m_pSequence ? m_pSequence->GetLength() : 0.0f;
  if (!std::isfinite(t)) t = 0.0f;
  m_fTime = hkvMath::clamp(t, 0.0f, len);
  m_bFinished = false;
  m_bEventsAtTimeSent = false;
  MarkChanged();
}

void VisSkeletalAnimControl_cl::SetCurrentSequencePosition(float p) {
  float len = m_pSequence ? m_pSequence->GetLength() : 0.0f;
  SetCurrentSequenceTime(p * len);
}

float VisSkeletalAnimControl_cl::GetCurrentSequencePosition() const {
  float len = m_pSequence ? m_pSequence->GetLength() : 0.0f;
  return len > 0.0f ? m_fTime / len : 0.0f;
}

void VisSkeletalAnimControl_cl::AddEventListener(IVisAnimEventListener_cl* l) {
  if (!l || HasEventListener(l)) return;
  m_Listeners.push_back(l);
  l->m_ListenedControls.push_back(this);
}

void VisSkeletalAnimControl_cl::RemoveEventListener(IVisAnimEventListener_cl* l) {
  // Only a listener found here is touched: a pointer to one that is gone is merely compared.
  auto it = std::find(m_Listeners.begin(), m_Listeners.end(), l);
  if (it == m_Listeners.end()) return;
  m_Listeners.erase(it);
  auto& back = l->m_ListenedControls;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void VisSkeletalAnimControl_cl::RemoveAllEventListeners() {
  while (!m_Listeners.empty()) RemoveEventListener(m_Listeners.back());
}

bool VisSkeletalAnimControl_cl::HasEventListener(const IVisAnimEventListener_cl* l) const {
  return std::find(m_Listeners.begin(), m_Listeners.end(), l) != m_Listeners.end();
}

void VisSkeletalAnimControl_cl::Send(const VisAnimEvent_cl& e) {
  // A listener may remove itself (or another) while being told.
  std::vector<IVisAnimEventListener_cl*> copy = m_Listeners;
  for (IVisAnimEventListener_cl* l : copy)
    if (HasEventListener(l)) l->OnAnimationEvent(this, e);
}

void VisSkeletalAnimControl_cl::SendEvents(float from, float to, bool inclusiveFrom) {
  // The due events are taken first: a listener may change the sequence (and so the list).
  std::vector<VisAnimEvent_cl> due;
  for (int i = 0; i < m_EventList.GetEventCount(); ++i) {
    const VisAnimEvent_cl& e = m_EventList.GetEvent(i);
    bool after = inclusiveFrom ? e.fTimeValue >= from : e.fTimeValue > from;
    if (after && e.fTimeValue <= to) due.push_back(e);
  }
  for (const VisAnimEvent_cl& e : due) Send(e);
}

void VisSkeletalAnimControl_cl::OnUpdateAnimState(float dt, unsigned int) {
  if (!m_bPlaying || m_bPaused || m_bFinished || !m_pSequence || !(dt > 0.0f)) return;
  const float len = m_pSequence->GetLength();
  float step = dt * m_fSpeed;
  if (!std::isfinite(step) || step <= 0.0f || len <= 0.0f) return;  // no backward play
  float from = m_fTime, to = m_fTime + step;
  // Events at the start time go out with the first step from it, unless the
  // wrap of a loop that ended there sent them already.
  const bool inclusive = from == 0.0f && !m_bEventsAtTimeSent;
  m_bEventsAtTimeSent = false;
  MarkChanged();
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

bool VisSkeletalAnimControl_cl::GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) {
  if (!m_pSequence) return false;
  m_pSequence->SamplePose(m_fTime, m_pSkeleton, result);
  return true;
}
