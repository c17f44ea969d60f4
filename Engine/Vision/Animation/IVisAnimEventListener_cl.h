// Receives the events of the animation controls it listens to.
#pragma once

#include "Base/VBase.h"

class VisSkeletalAnimControl_cl;
struct VisAnimEvent_cl;

class VISION_APIFUNC IVisAnimEventListener_cl {
 public:
  virtual ~IVisAnimEventListener_cl() = default;
  virtual void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) = 0;
};
