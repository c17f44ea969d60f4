#include "Renderer/EntityEffects/ObjectMotionBlurTimeAction.h"

#include <cmath>

#include "Renderer/EntityEffects/ObjectMotionBlur.h"

// The type record is built with the library's other load-time globals (QuenvarelGlobals.cpp).

bool ObjectMotionBlurTimeAction::Do(const VArgList& argList) {
  if (argList.GetArgCount() < 1) return false;
  const float value = argList.GetFloat(1);
  if (!std::isfinite(value) || value < 0.0f) return false;
  ObjectMotionBlur::ms_fSampleInterval = value;
  return true;
}
