#include "Vision/Animation/VisVertexAnimControl_cl.h"

#include <cmath>

#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/VisTypedEngineObject_cl.h"

void VisVertexAnimControl_cl::Update(float dt) {
  if (!m_bPlaying || m_bPaused || m_bFinished || !m_spSequence || !std::isfinite(dt) || dt <= 0.0f) return;
  const float length = m_spSequence->GetLength();
  m_fTime += dt * m_fSpeed;
  if (!std::isfinite(m_fTime) || m_fTime < 0.0f) m_fTime = 0.0f;
  if (length <= 0.0f || m_fTime < length) return;
  if (m_iFlags & VANIMCTRL_LOOP) {
    m_fTime = std::fmod(m_fTime, length);
  } else {
    m_fTime = length;
    m_bFinished = true;
  }
}

void VisVertexAnimControl_cl::SetCurrentSequenceTime(float t) {
  if (!std::isfinite(t)) return;
  const float length = m_spSequence ? m_spSequence->GetLength() : 0.0f;
  m_fTime = t < 0.0f ? 0.0f : (t > length ? length : t);
  m_bFinished = false;
}

void VisVertexAnimControl_cl::AddEventListener(VisTypedEngineObject_cl* pListener) {
  if (!pListener) return;
  for (const auto& l : m_Listeners)
    if (l.Get() == pListener) return;
  m_Listeners.emplace_back(pListener);
}

int VisVertexAnimControl_cl::GetEventListenerCount() const {
  int n = 0;
  for (const auto& l : m_Listeners)
    if (l.Get()) ++n;
  return n;
}
