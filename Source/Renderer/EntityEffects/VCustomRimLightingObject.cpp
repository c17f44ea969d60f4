/*
 * Runs the clock of one entity's glow: a tick adds the frame time, moves the pulse of a skill
 * quarter and, when time is up, either goes back to the saved rim light or reports the end, on
 * which the manager drops the record.
 */
#include "Renderer/EntityEffects/VCustomRimLightingObject.h"

#include "Renderer/Frame/VEffectFrameTime.h"
#include "Vision/Animation/VisAnimConfig_cl.h"

VCustomRimLightingObject::VCustomRimLightingObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_RIMLIGHTING, false) {
  if (pEntity) UpdateReady();
}

VCustomRimLightingObject::~VCustomRimLightingObject() = default;

std::unique_ptr<VCustomRimLightingObject> VCustomRimLightingObject::CopySettings() const {
  auto copy = std::make_unique<VCustomRimLightingObject>(nullptr);
  copy->m_Colour = m_Colour;
  copy->m_fValue = m_fValue;
  copy->m_fDuration = m_fDuration;
  copy->m_fPulse = m_fPulse;
  copy->m_fElapsed = m_fElapsed;
  copy->m_fPulseSpeed = m_fPulseSpeed;
  copy->m_iKind = m_iKind;
  return copy;
}

bool VCustomRimLightingObject::UpdateReady() {
  // Readiness latches, so the switch of skinning below is made once per record.
  if (m_bReady) return true;
  VisBaseEntity_cl* entity = GetEntity();
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  // A model to draw and a skinned result of a skeletal config.
  m_bReady = config && entity->GetMesh() && config->GetVertexAnimResult() && config->GetSkeleton();
  if (m_bReady) SwitchToSpecialEffectSkinning();
  return m_bReady;
}

bool VCustomRimLightingObject::Tick(float fFrameTime) {
  const float t = VEffectFrameTime(fFrameTime);
  UpdateReady();
  m_fElapsed += t;
  if (m_iKind == KIND_SKILLQUARTER) {
    m_fPulse += m_fPulseSpeed * m_fValue * t;
    // The pulse climbs and drops back without a fade: with value 2, speed 0.5 and ticks of 0.5 s
    // it gains 0.5 a tick, reaches 2 on the fourth and restarts from 0 on the fifth.
    if (m_fPulse > m_fValue) m_fPulse = 0.0f;
  }
  if (m_fElapsed < m_fDuration) return true;
  // The saved light ages while covered: saved at 2 of 10 seconds and covered for 3, it resumes at
  // 5. Saved at 8 it would stand at 11, so the record ends.
  if (m_pSaved && m_pSaved->m_fDuration > m_pSaved->m_fElapsed + m_fElapsed) {
    m_fElapsed = m_pSaved->m_fElapsed + m_fElapsed;
    m_Colour = m_pSaved->m_Colour;
    m_fValue = m_pSaved->m_fValue;
    m_fDuration = m_pSaved->m_fDuration;
    m_fPulseSpeed = m_pSaved->m_fPulseSpeed;
    m_iKind = m_pSaved->m_iKind;
    m_pSaved.reset();
    return true;
  }
  return false;
}
