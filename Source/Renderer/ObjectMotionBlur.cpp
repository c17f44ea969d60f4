/*
 * Sums frame times against the blur's duration: at the default 1.0, two frames of 0.5 end it on
 * the second.
 */
#include "Renderer/ObjectMotionBlur.h"

float ObjectMotionBlur::ms_fSampleInterval = 0.1f;

ObjectMotionBlur::ObjectMotionBlur(VisBaseEntity_cl* pEntity)
    : VSpecialEffectRecord(pEntity, SPECIALEFFECT_MOTIONBLUR, true), m_fTimeSinceSample(ms_fSampleInterval) {}

ObjectMotionBlur::~ObjectMotionBlur() = default;

bool ObjectMotionBlur::Advance(float frameTime) {
  m_fElapsed += frameTime;
  return !m_bLasting && m_fDuration <= m_fElapsed;
}
