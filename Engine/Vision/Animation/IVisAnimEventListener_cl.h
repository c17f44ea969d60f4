// Receives the events of the animation controls it listens to.
//
// A control and its listeners know each other: a listener that is destroyed
// (or told to stop, as an entity is when it is disposed) leaves every control
// it listens to, and a control that is destroyed leaves its listeners' lists,
// so a control never calls a listener that is gone.
#pragma once

#include <vector>

#include "Base/VBase.h"

class VisAnimControl_cl;
class VisSkeletalAnimControl_cl;
class VisVertexAnimControl_cl;
struct VisAnimEvent_cl;

class VISION_APIFUNC IVisAnimEventListener_cl {
 public:
  IVisAnimEventListener_cl() = default;
  // A copy listens to nothing.
  IVisAnimEventListener_cl(const IVisAnimEventListener_cl&) {}
  IVisAnimEventListener_cl& operator=(const IVisAnimEventListener_cl&) { return *this; }
  virtual ~IVisAnimEventListener_cl();
  virtual void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) = 0;
  // The events of a vertex-animation control; a listener that plays none ignores them.
  virtual void OnVertexAnimationEvent(VisVertexAnimControl_cl* control, const VisAnimEvent_cl& event) {
    (void)control;
    (void)event;
  }

  // Leaves every control this listener listens to.
  void StopListeningToAnimations();
  int GetListenedControlCount() const { return (int)m_ListenedControls.size(); }

 private:
  friend class VisAnimControl_cl;
  std::vector<VisAnimControl_cl*> m_ListenedControls;
};
