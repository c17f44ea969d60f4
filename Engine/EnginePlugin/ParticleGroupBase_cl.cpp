/*
 * Copies a descriptor's visibility, clip, life and time-scale settings into a group, then ages the
 * group until its life time runs out. Tick raises the age and sets the finished flag, which stops
 * further ageing until a restart.
 */
#include "EnginePlugin/ParticleGroupBase_cl.h"

#include <cmath>

#include "EnginePlugin/VisParticleEffectFile_cl.h"

ParticleGroupBase_cl::ParticleGroupBase_cl(std::shared_ptr<VisParticleGroupDescriptor_cl> spDescriptor)
    : m_spDescriptor(std::move(spDescriptor)) {
  const VisParticleGroupDescriptor_cl* pDescriptor = m_spDescriptor.get();
  if (!pDescriptor) return;
  m_bHasVisData = pDescriptor->m_bHasVisibilityData;
  m_fNearClipDistance = pDescriptor->m_fFadeStart;
  m_fPresetFarClipDistance = pDescriptor->m_fFarDistance;
  m_fFarClipDistance = pDescriptor->m_fFarDistance;
  m_fLifeTime = pDescriptor->m_fLifeTime;
  // Through the setter, so a negative or NaN scale becomes 0 and the group stops ageing.
  SetTimeScale(pDescriptor->m_fTimeScale);
  m_iVisibleBitmask = pDescriptor->m_iVisibleBitmask;
}

ParticleGroupBase_cl::~ParticleGroupBase_cl() = default;

float ParticleGroupBase_cl::GetRemainingLifeRatio() const {
  if (GetNeverExpires()) return 0.0f;
  // The life time is positive here, so the division is defined: life 4 and age 1 give 0.75.
  const float r = (m_fLifeTime - m_fAge) / m_fLifeTime;
  return r > 0.0f ? (r < 1.0f ? r : 1.0f) : 0.0f;
}

bool ParticleGroupBase_cl::IsLooping() const { return m_spDescriptor && m_spDescriptor->m_bLoop; }

void ParticleGroupBase_cl::Tick(float dt) {
  if (m_bFinished) return;
  if (std::isfinite(dt) && dt > 0.0f) m_fAge += dt * m_fTimeScale;
  if (m_fLifeTime > 0.0f && m_fAge >= m_fLifeTime) m_bFinished = true;
}
