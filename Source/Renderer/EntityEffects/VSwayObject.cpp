#include "Renderer/EntityEffects/VSwayObject.h"

VSwayObject::VSwayObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_SWAY, true) {}

VSwayObject::~VSwayObject() = default;

void VSwayObject::Tick(float fFrameTime) {
  m_fPhase = m_fSpeed * fFrameTime + m_fPhase;
  if (m_fPeriod <= m_fPhase) m_fPhase = 0.0f;
}
