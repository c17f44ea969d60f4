// The frame time the effects advance by, screen effects and per-entity effects alike.
// Their state keeps running totals (ages, countdowns, phases, strengths, play times):
// one frame time that is not a number would stay in them for good, and a time that runs
// backwards would make after-images grow younger and fades run back. So a frame time
// that is not finite, or is below 0, counts as 0.
#pragma once

#include <cmath>

inline float VEffectFrameTime(float fFrameTime) { return std::isfinite(fFrameTime) && fFrameTime > 0.0f ? fFrameTime : 0.0f; }
