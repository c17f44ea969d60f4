// Console and script action "MotionBlurIntensity": sets the blur intensity of object motion blur (VQuenvarelSceneManager::SetMotionBlurIntensity: the manager is made when missing).
// Its first argument is the value; without an argument, or with one that is not a
// finite number, it changes nothing and answers false.
#pragma once

#include "Base/VModule.h"

class V_EXPORT ObjectMotionBlurIntensityAction : public VAction {
 public:
  ObjectMotionBlurIntensityAction() : VAction("MotionBlurIntensity") {}
  bool Do(const VArgList& argList) override;

  V_DECLARE_DYNCREATE(ObjectMotionBlurIntensityAction)
};
