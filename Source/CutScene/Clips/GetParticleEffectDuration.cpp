/*
 * Walks the effect's groups once, keeping the largest value so far, and leaves early at the first
 * live group that never expires.
 */
#include "CutScene/Clips/GetParticleEffectDuration.h"

#include "EnginePlugin/VisParticleEffect_cl.h"

float GetParticleEffectDuration(const VisParticleEffect_cl* pEffect, bool bWithParticleTiming) {
  if (!pEffect) return 0.0f;
  float duration = 0.0f;
  for (int i = 0; i < pEffect->GetParticleGroupCount(); ++i) {
    const ParticleGroupBase_cl* group = pEffect->GetParticleGroup(i);
    if (!group || group->IsFinished()) continue;
    if (group->GetNeverExpires()) return -1.0f;
    float value = group->GetRemainingLifeRatio();
    const VisParticleGroupDescriptor_cl* descriptor = group->GetDescriptor();
    if (bWithParticleTiming && descriptor) {
      // With timing 2 and variation 0.5 this gives 2 x 1.25 = 2.5, which replaces a life ratio of
      // 0.8.
      const float timing = descriptor->m_fTiming * (1.0f + 0.5f * descriptor->m_fTimingVariation);
      if (timing > value) value = timing;
    }
    if (value > duration) duration = value;
  }
  return duration;
}
