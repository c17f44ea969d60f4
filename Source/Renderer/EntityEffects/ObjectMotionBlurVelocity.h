// Console and script action "MotionBlurVelocity": sets the velocity of every motion-blur record (VQuenvarelSceneManager::SetMotionBlurVelocity: the manager is made when missing).
// Its first argument is the value; without an argument, or with one that is not a
// finite number, it changes nothing and answers false.
#pragma once

#include "Base/VModule.h"

class V_EXPORT ObjectMotionBlurVelocity : public VAction {
 public:
  ObjectMotionBlurVelocity() : VAction("MotionBlurVelocity") {}
  bool Do(const VArgList& argList) override;

  V_DECLARE_DYNCREATE(ObjectMotionBlurVelocity)
};
