#include "Vision/Animation/VisVertexAnimControl_cl.h"

#include <cmath>

#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

void VisVertexAnimControl_cl::Update(float dt) {
  if (!m_bPlaying || m_bFinished || !m_spSequence || !std::isfinite(dt) || dt <= 0.0f) return;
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
