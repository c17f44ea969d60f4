// Console and script action "MotionBlurTime": sets the seconds between two pose samples of object motion blur (not negative).
// Its first argument is the value; without an argument, or with one that is not a
// finite number, it changes nothing and answers false.
#pragma once

#include "Base/VModule.h"

class V_EXPORT ObjectMotionBlurTimeAction : public VAction {
 public:
  ObjectMotionBlurTimeAction() : VAction("MotionBlurTime") {}
  bool Do(const VArgList& argList) override;

  V_DECLARE_DYNCREATE(ObjectMotionBlurTimeAction)
};
