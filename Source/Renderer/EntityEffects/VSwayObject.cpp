#include "Renderer/EntityEffects/VSwayObject.h"

#include "Renderer/Frame/VEffectFrameTime.h"

VSwayObject::VSwayObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_SWAY, true) {}

VSwayObject::~VSwayObject() = default;

void VSwayObject::Tick(float fFrameTime) {
  m_fPhase = m_fSpeed * VEffectFrameTime(fFrameTime) + m_fPhase;
  // Back to 0 at the period; a phase that is no number (the host sets speed and period)
  // starts again from 0 too instead of staying so.
  if (!(m_fPhase < m_fPeriod)) m_fPhase = 0.0f;
}
