// How long a particle effect still runs, as the cut scenes and the game particles
// judge it.
#pragma once

class VisParticleEffect_cl;

// Over the live (not finished) particle groups of the effect: -1 when one of them
// never expires; otherwise the largest remaining-life ratio (1 for a new group, 0 at
// its end); 0 without live groups or without an effect. With bWithParticleTiming a
// group with a descriptor counts at least its particles' timing T x (1 + 0.5 x F)
// (timing value T, variation factor F).
float GetParticleEffectDuration(const VisParticleEffect_cl* pEffect, bool bWithParticleTiming = false);
