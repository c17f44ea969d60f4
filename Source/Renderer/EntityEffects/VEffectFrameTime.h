// The frame time the per-entity effects advance by. Their records keep running totals
// (ages, countdowns, phases, strengths): one frame time that is not a number would
// stay in them for good, and a time that runs backwards would make after-images grow
// younger. So a frame time that is not finite, or is below 0, counts as 0.
#pragma once

#include <cmath>

inline float VEffectFrameTime(float fFrameTime) { return std::isfinite(fFrameTime) && fFrameTime > 0.0f ? fFrameTime : 0.0f; }
