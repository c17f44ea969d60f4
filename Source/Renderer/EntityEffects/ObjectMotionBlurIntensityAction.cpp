#include "Renderer/EntityEffects/ObjectMotionBlurIntensityAction.h"

#include <cmath>

#include "Plugin/VQuenvarelSceneManager.h"

// The type record is built with the library's other load-time globals (QuenvarelGlobals.cpp).

bool ObjectMotionBlurIntensityAction::Do(const VArgList& argList) {
  if (argList.GetArgCount() < 1) return false;
  const float value = argList.GetFloat(1);
  if (!std::isfinite(value)) return false;
  VQuenvarelSceneManager::GetInstance()->SetMotionBlurIntensity(value);
  return true;
}
